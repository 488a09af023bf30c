#include "core/backend/OpenAIVerificationParser.h"

#include "core/backend/JsonReader.h"

namespace kavel {

QString description(VerificationResultParseError error)
{
    switch (error) {
    case VerificationResultParseError::invalidResponse:
        return QStringLiteral("Invalid OpenAI response.");
    }
    Q_UNREACHABLE();
}

namespace OpenAIVerificationParser {

std::expected<VerificationResult, VerificationResultParseError> parse(const QString &text)
{
    // Only the lower-case label is a fence; any run of three grave accents goes, even inside strings.
    QString unwrapped = text.trimmed();
    unwrapped.remove(QStringLiteral("```json"), Qt::CaseSensitive);
    unwrapped.remove(QStringLiteral("```"), Qt::CaseSensitive);
    std::expected<VerificationResult, QString> result = decodeJson<VerificationResult>(unwrapped.trimmed().toUtf8());
    if (!result) {
        return std::unexpected(VerificationResultParseError::invalidResponse);
    }
    return std::move(*result);
}

} // namespace OpenAIVerificationParser

} // namespace kavel
