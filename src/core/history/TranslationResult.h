#pragma once

#include "core/settings/Language.h"

#include <QString>

#include <optional>

namespace kavel {

// What one translation produced.
struct TranslationResult
{
    QString originalText;
    QString translatedText;
    std::optional<Language> detectedLanguage;
    Language sourceLanguage = Language::english;
    Language targetLanguage = Language::english;
    bool fromCache = false;
    double timestamp = 0; // seconds since 2001-01-01T00:00:00Z
};

} // namespace kavel
