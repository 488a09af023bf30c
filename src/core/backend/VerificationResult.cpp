/*
 * Builds a VerificationResult from a decoded JSON object, or from the raw answer text when that
 * cannot be decoded.
 */
#include "core/backend/VerificationResult.h"

#include "core/backend/JsonReader.h"

namespace kavel {

VerificationResult VerificationResult::fallback(const QString &rawText)
{
    return { rawText.trimmed(), {}, QString(), false };
}

VerificationResult VerificationResult::fromJson(const JsonReader &reader)
{
    VerificationResult result;
    result.translation = reader.string("translation");
    // Each member is required. A missing one, or a corrections element that is not an object,
    // throws and ends the whole decode.
    for (const JsonReader &item : reader.objects("corrections")) {
        result.corrections.append(CorrectionItem::fromJson(item));
    }
    result.naturalVersion = reader.string("natural");
    result.isCorrect = reader.boolean("isCorrect");
    return result;
}

} // namespace kavel
