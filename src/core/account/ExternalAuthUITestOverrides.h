#pragma once

#include "core/account/ExternalAuthProvider.h"

#include <QMap>
#include <QString>

#include <optional>

namespace kavel {

// A fixed provider outcome that interface tests ask for instead of the real flow.
struct ExternalAuthUITestOutcome
{
    enum class Kind { unavailable, cancelled };
    Kind kind = Kind::cancelled;
    QString message;

    friend bool operator==(const ExternalAuthUITestOutcome &, const ExternalAuthUITestOutcome &) = default;
};

namespace ExternalAuthUITestOverrides {
// The environment variable of the provider, if it has one.
std::optional<QString> keyByProvider(ExternalAuthProvider provider);
std::optional<ExternalAuthUITestOutcome> outcome(ExternalAuthProvider provider,
                                                 const QMap<QString, QString> &environment);
} // namespace ExternalAuthUITestOverrides

} // namespace kavel
