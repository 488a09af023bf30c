#pragma once

#include <QString>

namespace kavel {

class JsonReader;

// The translated text and the language the backend took the input to be in.
struct BackendTranslationPayload
{
    QString text;
    QString detectedSourceLanguage;

    static BackendTranslationPayload fromJson(const JsonReader &reader);
    friend bool operator==(const BackendTranslationPayload &, const BackendTranslationPayload &) = default;
};

} // namespace kavel
