#pragma once

#include "core/settings/Language.h"

namespace kavel::LanguagePairRule {

// The first language in catalogue order other than `language`: what the other side of the pair
// moves to when a choice would make both sides equal (Swedish for English, English otherwise).
Language firstOtherThan(Language language);

} // namespace kavel::LanguagePairRule
