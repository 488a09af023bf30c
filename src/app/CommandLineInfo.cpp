/*
 * Decides from the process arguments whether to print the help text, the version line or nothing,
 * in which case the application starts normally.
 */
#include "CommandLineInfo.h"

#include "core/ports/HostInfo.h"

namespace kavel {

std::optional<QString> CommandLineInfo::answer(const QStringList &arguments, const BundleInfo &bundle)
{
    // Index 0 is the program path, so only the entries after it are checked.
    const QStringList options = arguments.mid(1);
    // Help is checked first, so it wins when both help and version are given; matching is exact,
    // so forms such as --help=x are not recognised.
    if (options.contains(QStringLiteral("--help")) || options.contains(QStringLiteral("-h"))) {
        return QStringLiteral("Usage: kavel [URL...]\n"
                              "Kavel lives in the tray and translates or checks the text before the caret.\n"
                              "\n"
                              "  URL            hand a sign-in callback URL to the running Kavel\n"
                              "  --test-hotkey  open the panel two seconds after start\n"
                              "  -h, --help     print this help and exit\n"
                              "  -v, --version  print the version and exit\n");
    }
    if (options.contains(QStringLiteral("--version")) || options.contains(QStringLiteral("-v"))) {
        // For example, version 1.2 and build 45 give "Kavel 1.2 (build 45)" followed by a newline.
        return QStringLiteral("Kavel %1 (build %2)\n").arg(bundle.version, bundle.build);
    }
    return std::nullopt;
}

} // namespace kavel
