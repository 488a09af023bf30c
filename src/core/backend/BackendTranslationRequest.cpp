/*
 * Serialises a translation request into the JSON body both translation endpoints accept.
 */
#include "core/backend/BackendTranslationRequest.h"

#include "core/backend/JsonReader.h"

namespace kavel {

QByteArray BackendTranslationRequest::toJson() const
{
    nlohmann::json body = {
        { "text", text.toStdString() },
        { "source_language", sourceLanguage.toStdString() },
        { "target_language", targetLanguage.toStdString() },
    };
    // Adding context only when present keeps sentence requests free of the member.
    if (context) {
        body["context"] = context->toStdString();
    }
    return toJsonBytes(body);
}

} // namespace kavel
