#include "core/menu/LanguagePairRule.h"

namespace kavel::LanguagePairRule {

// Walks the catalogue in order and returns the first language that differs from the argument.
Language firstOtherThan(Language language)
{
    for (const Language candidate : Language::allCases()) {
        if (candidate != language) {
            return candidate;
        }
    }
    // Reached only if the catalogue holds no other language; the return after it satisfies
    // compilers that need a value.
    Q_UNREACHABLE();
    return language;
}

} // namespace kavel::LanguagePairRule
