/*
 * Translates and spell-checks text offline with freedict dictionaries and Enchant. translateText
 * splits text into word and separator tokens and translates each word through translateWord.
 * translateWord uses one dictionary when either side is English and otherwise pivots through
 * English. lookUp picks the shortest first translation among matching entries. Dictionaries,
 * spelling dictionaries and look-up answers are cached in members, failures included. verify
 * replaces each misspelled word with Enchant's first suggestion and reports the corrected text,
 * translated into the explanation language, through its callback.
 */
#include "devserver/DictionaryEngine.h"

#include "devserver/VerificationAnswer.h"

#include <QRegularExpression>

#include <enchant.h>

namespace kavel::devserver {

namespace {

const QString english = QStringLiteral("eng");
constexpr qsizetype lookUpCacheLimit = 50'000;

bool isWordCharacter(QChar c)
{
    // Combining marks count as word characters, so a letter with a separate accent mark stays one
    // word.
    return c.isLetterOrNumber() || c.isMark();
}

// Splits text into words and the separators between them, keeping both in order.
struct Token
{
    QString text;
    bool isWord;
};

// Runs of one kind form a token: "Don't stop!" gives "Don't", " ", "stop", "!". Because separators
// are kept, joining all token texts gives back the input.
QList<Token> tokenize(const QString &text)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool word = isWordCharacter(text[i]);
        qsizetype j = i + 1;
        while (j < text.size()) {
            const QChar c = text[j];
            // An apostrophe or hyphen between letters belongs to the word ("don't", "e-mail").
            const bool joiner = word && (c == u'\'' || c == u'-' || c == QChar(0x2019)) && j + 1 < text.size()
                && isWordCharacter(text[j + 1]);
            // A joiner needs another word character after it, so a trailing "-" or "'" becomes a
            // separator.
            if (isWordCharacter(c) != word && !joiner) {
                break;
            }
            ++j;
        }
        tokens.append(Token { text.mid(i, j - i), word });
        i = j;
    }
    return tokens;
}

QString matchCase(const QString &original, const QString &translation)
{
    // Only an initial capital carries over: "Haus" translated as "house" becomes "House".
    if (!original.isEmpty() && !translation.isEmpty() && original[0].isUpper() && translation[0].isLower()) {
        return translation[0].toUpper() + translation.mid(1);
    }
    return translation;
}

} // namespace

DictionaryEngine::DictionaryEngine(QString dictionaryDirectory)
    : m_directory(std::move(dictionaryDirectory))
    , m_broker(enchant_broker_init())
{ }

// Spelling dictionaries go back through the broker before the broker is freed. Null entries,
// cached after failed requests, are skipped.
DictionaryEngine::~DictionaryEngine()
{
    if (m_broker) {
        for (EnchantDict *spell : std::as_const(m_spellDictionaries)) {
            if (spell) {
                enchant_broker_free_dict(m_broker, spell);
            }
        }
        enchant_broker_free(m_broker);
    }
}

EngineIdentity DictionaryEngine::identity() const
{
    return EngineIdentity { QStringLiteral("devserver_fixed_price"), QStringLiteral("devserver"),
                            QStringLiteral("freedict-enchant") };
}

QString DictionaryEngine::firstTranslation(const QString &entry)
{
    static const QRegularExpression labels(QStringLiteral(R"(<[^>]*>|\[[^\]]*\]|\([^)]*\)|\{[^}]*\})"));
    static const QRegularExpression enumeration(QStringLiteral(R"(^\d+\.\s*)"));
    const QStringList lines = entry.split(u'\n');
    // The first line is the head word with its pronunciation; the translations follow.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        // Lines indented by four spaces, blank or quoted lines, and "see:", "Note:" and "Synonym"
        // lines are skipped.
        if (line.startsWith(QStringLiteral("    ")) || line.trimmed().isEmpty()) {
            continue;
        }
        line = line.trimmed();
        if (line.startsWith(u'"') || line.startsWith(QStringLiteral("see:")) || line.startsWith(QStringLiteral("Note:"))
            || line.startsWith(QStringLiteral("Synonym"))) {
            continue;
        }
        line.remove(enumeration);
        line.remove(labels);
        static const QRegularExpression separators(QStringLiteral(R"([,;]|\.\s)"));
        // "1. (n) house, home" loses its number and label, splits at the comma and yields "house".
        // Trailing full stops are chopped, and an empty result means no translation.
        for (const QString &piece : line.split(separators)) {
            QString candidate = piece.simplified();
            while (candidate.endsWith(u'.')) {
                candidate.chop(1);
            }
            if (!candidate.isEmpty()) {
                return candidate;
            }
        }
    }
    return {};
}

DictdDictionary *DictionaryEngine::dictionary(const QString &from, const QString &to)
{
    const QString name = QStringLiteral("freedict-%1-%2").arg(from, to);
    if (const auto found = m_dictionaries.constFind(name); found != m_dictionaries.constEnd()) {
        return found->get();
    }
    auto opened = DictdDictionary::open(m_directory + u'/' + name);
    if (!opened) {
        qWarning("[DictionaryEngine] %s", qPrintable(opened.error()));
    }
    // A missing dictionary is remembered too, so it is not looked for on every request.
    std::shared_ptr<DictdDictionary> dictionary
        = opened ? std::shared_ptr<DictdDictionary>(std::move(*opened)) : nullptr;
    m_dictionaries.insert(name, dictionary);
    // The pointer stays owned by m_dictionaries; null means this pair was already tried and
    // failed.
    return dictionary.get();
}

void DictionaryEngine::preload(const LanguageInfo &source, const LanguageInfo &target)
{
    // Opens the dictionaries translateWord will use, leaving out the side where English needs
    // none.
    if (source.dictCode != english) {
        dictionary(source.dictCode, english);
    }
    if (target.dictCode != english) {
        dictionary(english, target.dictCode);
    }
}

std::optional<QString> DictionaryEngine::lookUp(const QString &from, const QString &to, const QString &word)
{
    // The word is part of the key as given, so "Haus" and "haus" are cached apart.
    const QString key = from + u'/' + to + u'/' + word;
    if (const auto known = m_lookUps.constFind(key); known != m_lookUps.constEnd()) {
        return *known;
    }
    if (m_lookUps.size() >= lookUpCacheLimit) {
        m_lookUps.clear();
    }
    // The slot stays nullopt on every failure path, so a missing dictionary or an untranslatable
    // word is cached as nullopt too.
    std::optional<QString> &answer = m_lookUps[key];
    DictdDictionary *dict = dictionary(from, to);
    if (!dict) {
        return std::nullopt;
    }
    // "a" should find the article before the note "A", and "The" at a sentence's start the
    // article before "The Hague"; a German noun still finds its capitalised entry. Only when no
    // entry is written either way does any spelling count.
    const QList<DictdDictionary::Entry> all = dict->entries(word);
    QList<DictdDictionary::Entry> entries;
    // Entries already match case-insensitively; the lower-case spelling is tried first, and the
    // typed spelling only when that found nothing.
    for (const QString &spelling : { word.toLower(), word }) {
        for (const DictdDictionary::Entry &entry : all) {
            if (entry.headword == spelling) {
                entries.append(entry);
            }
        }
        if (!entries.isEmpty()) {
            break;
        }
    }
    if (entries.isEmpty()) {
        entries = all;
    }
    // Among several senses the shortest translation is usually the plain, common one.
    QString best;
    for (const DictdDictionary::Entry &entry : std::as_const(entries)) {
        const QString candidate = firstTranslation(entry.text);
        // Only a strictly shorter candidate replaces best, so ties keep the earlier entry.
        if (!candidate.isEmpty() && (best.isEmpty() || candidate.size() < best.size())) {
            best = candidate;
        }
    }
    if (!best.isEmpty()) {
        answer = best;
    }
    return answer;
}

std::optional<QString> DictionaryEngine::translateWord(const QString &word, const LanguageInfo &source,
                                                       const LanguageInfo &target)
{
    if (source.code == target.code) {
        return word;
    }
    if (source.dictCode == english || target.dictCode == english) {
        return lookUp(source.dictCode, target.dictCode, word);
    }
    // Without English on either side, the word goes to English and that result to the target; a
    // failure in either step gives nullopt.
    const auto pivot = lookUp(source.dictCode, english, word);
    if (!pivot) {
        return std::nullopt;
    }
    return lookUp(english, target.dictCode, *pivot);
}

QString DictionaryEngine::translateText(const QString &text, const LanguageInfo &source, const LanguageInfo &target)
{
    const QString trimmed = text.trimmed();
    // Only text containing a space is first tried as a whole phrase. In the token path, words
    // without a translation stay as written and separators pass through unchanged.
    if (trimmed.contains(u' ')) {
        // A phrase may be a head word of its own ("ice cream").
        if (auto phrase = translateWord(trimmed, source, target)) {
            return *phrase;
        }
    }
    QString result;
    for (const Token &token : tokenize(text)) {
        if (!token.isWord) {
            result += token.text;
            continue;
        }
        const auto translated = translateWord(token.text, source, target);
        result += translated ? matchCase(token.text, *translated) : token.text;
    }
    return result;
}

void DictionaryEngine::translate(const QString &text, const std::optional<QString> &, const LanguageInfo &source,
                                 const LanguageInfo &target, TranslationDone done)
{
    // The callback runs before this returns, with source.code as the language; the second
    // parameter is ignored.
    done(EngineTranslation { translateText(text, source, target), source.code });
}

EnchantDict *DictionaryEngine::spellDictionary(const QString &tag)
{
    if (!m_broker) {
        return nullptr;
    }
    if (const auto found = m_spellDictionaries.constFind(tag); found != m_spellDictionaries.constEnd()) {
        return *found;
    }
    // A null result is cached too, so a language without a dictionary is not requested again.
    EnchantDict *spell = enchant_broker_request_dict(m_broker, tag.toUtf8().constData());
    if (!spell) {
        // Fall back to any variant of the language ("pt_BR" when "pt_PT" is missing).
        spell = enchant_broker_request_dict(m_broker, tag.section(u'_', 0, 0).toUtf8().constData());
    }
    m_spellDictionaries.insert(tag, spell);
    return spell;
}

void DictionaryEngine::verify(const QString &text, const LanguageInfo &source, const QString &translationLanguage,
                              VerificationDone done)
{
    EnchantDict *spell = spellDictionary(source.spellTag);
    if (!spell) {
        done(std::unexpected(QStringLiteral("No spelling dictionary for ") + source.englishName));
        return;
    }
    QList<CorrectionEntry> corrections;
    QString corrected;
    for (const Token &token : tokenize(text)) {
        // Separators and tokens starting with a digit pass unchecked. enchant_dict_check returning
        // 0 means the spelling is accepted.
        if (!token.isWord || token.text.front().isDigit()) {
            corrected += token.text;
            continue;
        }
        const QByteArray word = token.text.toUtf8();
        if (enchant_dict_check(spell, word.constData(), word.size()) == 0) {
            corrected += token.text;
            continue;
        }
        size_t count = 0;
        char **suggestions = enchant_dict_suggest(spell, word.constData(), word.size(), &count);
        // With no suggestion the word stays as written but is still listed as a correction.
        const QString suggestion = count > 0 ? QString::fromUtf8(suggestions[0]) : token.text;
        // The suggestion list is freed through the same dictionary after its first entry has been
        // copied.
        if (suggestions) {
            enchant_dict_free_string_list(spell, suggestions);
        }
        const QString explanation = count > 0
            ? QStringLiteral("'%1' is not in the %2 dictionary; the closest spelling is '%3'.")
                  .arg(token.text, source.englishName, suggestion)
            : QStringLiteral("'%1' is not in the %2 dictionary and no spelling comes close.")
                  .arg(token.text, source.englishName);
        corrections.append(CorrectionEntry { token.text, suggestion, explanation });
        corrected += suggestion;
    }
    const LanguageInfo explanationLanguage
        = LanguageTable::byName(translationLanguage).value_or(*LanguageTable::byCode(QStringLiteral("EN")));
    done(VerificationAnswer::fenced(translateText(corrected, source, explanationLanguage), corrections, corrected,
                                    corrections.isEmpty()));
}

} // namespace kavel::devserver
