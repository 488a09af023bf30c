#pragma once

#include <QString>

namespace kavel {

// The deterministic development account of a computer, derived from its host name.
struct DevelopmentAuthProfile
{
    static constexpr QLatin1StringView emailDomain { "kavel-dev.local" };
    static constexpr qsizetype maximumSlugLength = 18;

    QString email;
    QString username;
    // Not sent by any live path; kept for the e-mail-and-password development endpoints.
    QString password;

    static DevelopmentAuthProfile localMachine(const QString &hostName);

    friend bool operator==(const DevelopmentAuthProfile &, const DevelopmentAuthProfile &) = default;
};

} // namespace kavel
