#include "core/account/ExternalAuthConfiguration.h"

#include <cstddef>
#include <cstdint>

// The parsed values then go through the same normalisation and checks as at start-up.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using kavel::ExternalAuthConfiguration;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QMap<QString, QString> values = ExternalAuthConfiguration::parseEnvFile(text);
    const ExternalAuthConfiguration configuration
        = ExternalAuthConfiguration::from({}, {}, values, QStringLiteral("org.kavel.Kavel"));
    (void)configuration.callbackURLScheme();
    (void)configuration.validateForDeployment();
    return 0;
}
