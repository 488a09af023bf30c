#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace kavel {

// Whether a history record holds a translation or a verification.
enum class TranslationCategory { translation, verification };

inline const QList<TranslationCategory> &allTranslationCategories()
{
    static const QList<TranslationCategory> cases { TranslationCategory::translation,
                                                    TranslationCategory::verification };
    return cases;
}

// "translation" or "verification".
QString rawValue(TranslationCategory category);
std::optional<TranslationCategory> translationCategoryFromRawValue(QStringView rawValue);

} // namespace kavel
