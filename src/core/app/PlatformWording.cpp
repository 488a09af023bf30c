#include "core/app/PlatformWording.h"

#include <array>
#include <utility>

namespace kavel {

namespace {

// Longer phrases first, so a phrase is never half-replaced by a shorter one.
constexpr std::array<std::pair<const char16_t *, const char16_t *>, 8> kPhrases { {
    { u"System Settings > Privacy & Security > Accessibility", u"your desktop's accessibility settings" },
    { u"Open System Settings", u"Open Accessibility Settings" },
    { u"Install the app to /Applications", u"Install Kavel" },
    { u"iPhone, iPad, and Mac", u"phone, tablet, and computer" },
    { u"as iOS", u"as the mobile app" },
    { u"on this Mac", u"on this computer" },
    { u"this Mac", u"this computer" },
    { u"your Mac", u"your computer" },
} };

} // namespace

QString PlatformWording::forLinux(const QString &original)
{
    QString text = original;
    for (const auto &[from, to] : kPhrases) {
        text.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    }
    return text;
}

QString PlatformWording::original(const QString &linuxText)
{
    QString text = linuxText;
    for (const auto &[from, to] : kPhrases) {
        text.replace(QString::fromUtf16(to), QString::fromUtf16(from));
    }
    return text;
}

} // namespace kavel
