#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kavel {

struct BundleInfo;

// Answers --help and --version on their own, before anything needs a display or the sign-in values.
class CommandLineInfo
{
public:
    // The text to print, or nothing when the arguments ask for the application itself.
    static std::optional<QString> answer(const QStringList &arguments, const BundleInfo &bundle);
};

} // namespace kavel
