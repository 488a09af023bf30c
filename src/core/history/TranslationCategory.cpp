/*
 * Maps each category to and from its stored string; parsing compares exactly against every case in
 * turn, so "Translation" or an unknown word gives no category.
 */
#include "core/history/TranslationCategory.h"

namespace kavel {

QString rawValue(TranslationCategory category)
{
    return category == TranslationCategory::verification ? QStringLiteral("verification")
                                                         : QStringLiteral("translation");
}

std::optional<TranslationCategory> translationCategoryFromRawValue(QStringView rawValue)
{
    for (const TranslationCategory category : allTranslationCategories()) {
        if (rawValue == kavel::rawValue(category)) {
            return category;
        }
    }
    return std::nullopt;
}

} // namespace kavel
