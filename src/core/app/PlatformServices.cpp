/*
 * Holds one process-wide copy of the installed ports; reading it before installation stops the
 * process.
 */
#include "core/app/PlatformServices.h"

#include <QtGlobal>

namespace kavel {

namespace {
PlatformServices s_services;
bool s_installed = false;
} // namespace

void installPlatformServices(const PlatformServices &services)
{
    // A later install replaces the whole set.
    s_services = services;
    s_installed = true;
}

const PlatformServices &platformServices()
{
    if (!s_installed) {
        qFatal("platform services used before the composition root installed them");
    }
    return s_services;
}

} // namespace kavel
