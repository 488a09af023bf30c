#pragma once

#include "devserver/DictdDictionary.h"
#include "devserver/TranslationEngine.h"

#include <QHash>

#include <memory>

typedef struct str_enchant_broker EnchantBroker;
typedef struct str_enchant_dict EnchantDict;

namespace kavel::devserver {

// Offline engine: FreeDict dictionaries with English as the pivot, word by word, unknown words
// kept; verification through Enchant's spelling dictionaries.
class DictionaryEngine : public TranslationEngine
{
public:
    explicit DictionaryEngine(QString dictionaryDirectory);
    ~DictionaryEngine() override;

    void translate(const QString &text, const std::optional<QString> &context, const LanguageInfo &source,
                   const LanguageInfo &target, TranslationDone done) override;
    void verify(const QString &text, const LanguageInfo &source, const QString &translationLanguage,
                VerificationDone done) override;
    EngineIdentity identity() const override;

    QString translateText(const QString &text, const LanguageInfo &source, const LanguageInfo &target);
    // Opens the dictionaries a language pair needs now rather than on its first request.
    void preload(const LanguageInfo &source, const LanguageInfo &target);
    // The translation a dictionary entry gives first, stripped of grammar labels and notes.
    static QString firstTranslation(const QString &entry);

private:
    DictdDictionary *dictionary(const QString &from, const QString &to);
    std::optional<QString> lookUp(const QString &from, const QString &to, const QString &word);
    std::optional<QString> translateWord(const QString &word, const LanguageInfo &source, const LanguageInfo &target);
    EnchantDict *spellDictionary(const QString &tag);

    QString m_directory;
    QHash<QString, std::shared_ptr<DictdDictionary>> m_dictionaries;
    // Look-ups by "from/to/word"; entries are parsed with regular expressions, so answers are kept.
    QHash<QString, std::optional<QString>> m_lookUps;
    EnchantBroker *m_broker = nullptr;
    QHash<QString, EnchantDict *> m_spellDictionaries;
};

} // namespace kavel::devserver
