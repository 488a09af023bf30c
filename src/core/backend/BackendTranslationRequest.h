#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavel {

// The body of both translation endpoints; languages as their raw codes.
struct BackendTranslationRequest
{
    QString text;
    std::optional<QString> context;
    QString sourceLanguage;
    QString targetLanguage;

    // Omits "context" when there is none.
    QByteArray toJson() const;
    friend bool operator==(const BackendTranslationRequest &, const BackendTranslationRequest &) = default;
};

} // namespace kavel
