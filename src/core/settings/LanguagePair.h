#pragma once

#include "core/settings/Language.h"

namespace kavel {

class KavelSettings;

// The native and target language never coincide: choosing one as the other moves the other to
// the first different language in catalogue order. Each choice is stored at once.
class LanguagePair
{
public:
    explicit LanguagePair(KavelSettings &settings);

    Language native() const { return m_native; }
    Language target() const { return m_target; }
    void setNative(Language language);
    void setTarget(Language language);

    // The first language in catalogue order that is not this one.
    static Language firstOtherThan(Language language);

private:
    KavelSettings &m_settings;
    Language m_native;
    Language m_target;
};

} // namespace kavel
