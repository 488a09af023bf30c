#pragma once

#include "core/backend/VerificationResult.h"
#include "core/settings/Language.h"

#include <QWidget>

namespace kavel {

// A backend verification: the all-good note, the translation, the corrections and a more natural
// version, each only when it has something to say.
class OpenAIVerificationResultView : public QWidget
{
    Q_OBJECT

public:
    OpenAIVerificationResultView(const VerificationResult &result, Language sourceLanguage, Language targetLanguage,
                                 const QString &originalText, QWidget *parent = nullptr);

    // The target language from English, English otherwise.
    static Language translationLanguage(Language sourceLanguage, Language targetLanguage);
    // The natural version says something the original does not (surrounding blanks aside).
    static bool hasNaturalAlternative(const VerificationResult &result, const QString &originalText);
};

} // namespace kavel
