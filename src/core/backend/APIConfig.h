#pragma once

#include <QString>
#include <QUrl>

namespace kavel {

// Where the backend lives: one base URL fixed at build time, endpoint paths appended as text.
struct APIConfig
{
    static QString baseURL();
    static QUrl url(const QString &path);

    static inline const QString accountUsagePath = QStringLiteral("/account/usage");
    static inline const QString translateWordPath = QStringLiteral("/translations/translate-word");
    static inline const QString translateSentencePath = QStringLiteral("/translations/translate-sentence");
    static inline const QString verifyTextPath = QStringLiteral("/translations/verify-text");
};

} // namespace kavel
