#pragma once

#include <QByteArray>
#include <QString>

namespace kavel {

// The body of "/translations/verify-text"; the explanation language is a name, sent as given.
struct BackendVerificationRequest
{
    QString text;
    QString sourceLanguage;
    QString translationLanguage;

    QByteArray toJson() const;
    friend bool operator==(const BackendVerificationRequest &, const BackendVerificationRequest &) = default;
};

} // namespace kavel
