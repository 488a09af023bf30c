/*
 * Serialises a verification request into JSON; all three members are always written, none
 * optional.
 */
#include "core/backend/BackendVerificationRequest.h"

#include "core/backend/JsonReader.h"

namespace kavel {

QByteArray BackendVerificationRequest::toJson() const
{
    return toJsonBytes({
        { "text", text.toStdString() },
        { "source_language", sourceLanguage.toStdString() },
        { "translation_language", translationLanguage.toStdString() },
    });
}

} // namespace kavel
