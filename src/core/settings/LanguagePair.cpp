/*
 * Keeps the native and target languages different while writing each choice to the settings.
 * setNative and setTarget each move the opposite language when they would otherwise clash.
 */
#include "core/settings/LanguagePair.h"

#include "core/settings/KavelSettings.h"

namespace kavel {

LanguagePair::LanguagePair(KavelSettings &settings)
    : m_settings(settings)
    , m_native(settings.nativeLanguage())
    , m_target(settings.targetLanguage())
{ }

void LanguagePair::setNative(Language language)
{
    m_native = language;
    // For example, with native english and target swedish, setNative(swedish) first sets target to
    // firstOtherThan(swedish) and stores it. Only then is native stored. The nested call finds no
    // clash because the replacement differs from the language just chosen.
    if (language == m_target) {
        setTarget(firstOtherThan(language));
    }
    m_settings.setNativeLanguage(language);
}

void LanguagePair::setTarget(Language language)
{
    m_target = language;
    if (language == m_native) {
        setNative(firstOtherThan(language));
    }
    m_settings.setTargetLanguage(language);
}

Language LanguagePair::firstOtherThan(Language language)
{
    for (Language candidate : Language::allCases()) {
        if (candidate != language) {
            return candidate;
        }
    }
    return language;
}

} // namespace kavel
