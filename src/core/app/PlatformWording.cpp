#include "core/app/PlatformWording.h"

#include <array>
#include <utility>

namespace kavel {

namespace {

// Longer phrases first, so a phrase is never half-replaced by a shorter one.
constexpr std::array<std::pair<const char16_t *, const char16_t *>, 9> kPhrases { {
    // There is no per-application switch on Linux: assistive technologies are on for all or none.
    { u"Or open System Settings > Privacy & Security > Accessibility, then enable Kavel",
      u"Or switch on assistive technologies in your desktop's accessibility settings" },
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
