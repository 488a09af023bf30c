#pragma once

#include <QString>

namespace kavel {

// The few texts written for another desktop name its places and products; this one table turns
// them into what a Linux desktop calls them, and back.
class PlatformWording
{
public:
    // The text as the Linux build shows it.
    static QString forLinux(const QString &original);
    // The original text behind a Linux text (for matching and tests).
    static QString original(const QString &linuxText);
};

} // namespace kavel
