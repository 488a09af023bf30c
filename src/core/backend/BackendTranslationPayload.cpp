/*
 * Reads the translation object: translated text and detected source language, both required
 * strings.
 */
#include "core/backend/BackendTranslationPayload.h"

#include "core/backend/JsonReader.h"

namespace kavel {

BackendTranslationPayload BackendTranslationPayload::fromJson(const JsonReader &reader)
{
    return { reader.string("text"), reader.string("detected_source_language") };
}

} // namespace kavel
