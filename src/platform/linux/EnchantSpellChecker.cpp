/*
 * Resolves a locale identifier to an installed Enchant dictionary by trying an ordered list of
 * candidate tags. Each language's dictionary, or the fact that none exists, is loaded once and
 * cached by identifier. Text is scanned word by word with QTextBoundaryFinder, and Enchant is
 * asked about each word. One mutex guards the broker, the dictionary cache and the set of open
 * document tags. preload fills the cache on a single loader thread, and the destructor waits for
 * that thread before freeing anything.
 */
#include "platform/linux/EnchantSpellChecker.h"

#include "core/app/Logger.h"

#include <QTextBoundaryFinder>

#include <enchant.h>

namespace kavel {

namespace {

// Dictionaries to try for a language, most likely first. Chinese is written without spaces
// between words and has no spelling dictionary.
QStringList candidateTags(const QString &language)
{
    QString tag = language;
    tag.replace(QLatin1Char('-'), QLatin1Char('_'));
    // Hyphens become underscores first, so "pt-br" gives base "pt" and the candidates pt_BR,
    // pt_BR, pt_PT and pt, which become pt_BR, pt_PT and pt once duplicates are removed.
    const QString base = tag.section(QLatin1Char('_'), 0, 0).toLower();
    if (base == QLatin1String("zh")) {
        return {};
    }
    static const QHash<QString, QStringList> regions {
        { QStringLiteral("en"), { QStringLiteral("en_US"), QStringLiteral("en_GB") } },
        { QStringLiteral("sv"), { QStringLiteral("sv_SE"), QStringLiteral("sv_FI") } },
        { QStringLiteral("tr"), { QStringLiteral("tr_TR") } },
        { QStringLiteral("de"), { QStringLiteral("de_DE"), QStringLiteral("de_AT"), QStringLiteral("de_CH") } },
        { QStringLiteral("hu"), { QStringLiteral("hu_HU") } },
        { QStringLiteral("fr"), { QStringLiteral("fr_FR"), QStringLiteral("fr") } },
        { QStringLiteral("es"), { QStringLiteral("es_ES"), QStringLiteral("es") } },
        { QStringLiteral("pt"), { QStringLiteral("pt_BR"), QStringLiteral("pt_PT") } },
        { QStringLiteral("ar"), { QStringLiteral("ar") } },
    };
    QStringList candidates;
    if (tag.contains(QLatin1Char('_'))) {
        candidates.append(base + QLatin1Char('_') + tag.section(QLatin1Char('_'), 1, 1).toUpper());
    }
    candidates += regions.value(base);
    candidates.append(base);
    candidates.removeDuplicates();
    return candidates;
}

// Word-boundary segments include spaces and punctuation; only a segment with at least one letter
// is checked, so "42" or "--" never counts as misspelt.
bool isWord(QStringView segment)
{
    return std::any_of(segment.begin(), segment.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

EnchantSpellChecker::EnchantSpellChecker(Logger &logger)
    : m_logger(logger)
    , m_broker(enchant_broker_init())
{
    // A single thread runs the preloads one after another.
    m_loader.setMaxThreadCount(1);
    m_logger.log(m_broker ? QStringLiteral("[EnchantSpellChecker] Available")
                          : QStringLiteral("[EnchantSpellChecker] Unavailable: Enchant could not start"));
}

EnchantSpellChecker::~EnchantSpellChecker()
{
    // Pending preloads use the broker, so they must finish before it is freed.
    m_loader.waitForDone();
    if (!m_broker) {
        return;
    }
    // Null entries mark languages that have no dictionary and are skipped.
    for (str_enchant_dict *dictionary : std::as_const(m_dictionaries)) {
        if (dictionary) {
            enchant_broker_free_dict(m_broker, dictionary);
        }
    }
    enchant_broker_free(m_broker);
}

std::optional<QString> EnchantSpellChecker::dictionaryFor(const QString &language)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_broker) {
        return std::nullopt;
    }
    for (const QString &tag : candidateTags(language)) {
        if (enchant_broker_dict_exists(m_broker, tag.toUtf8().constData())) {
            return tag;
        }
    }
    return std::nullopt;
}

// The mutex is released while dictionaryFor runs, because that method takes the same non-recursive
// lock itself, and the cache is checked again afterwards. A missing dictionary is cached as null,
// so an unknown language is resolved and logged only once.
str_enchant_dict *EnchantSpellChecker::dictionary(const QString &language)
{
    {
        const QMutexLocker lock(&m_mutex);
        if (const auto it = m_dictionaries.constFind(language); it != m_dictionaries.cend()) {
            return *it;
        }
    }
    const std::optional<QString> tag = dictionaryFor(language);
    const QMutexLocker lock(&m_mutex);
    if (const auto it = m_dictionaries.constFind(language); it != m_dictionaries.cend()) {
        return *it; // loaded by another thread meanwhile
    }
    str_enchant_dict *loaded = tag ? enchant_broker_request_dict(m_broker, tag->toUtf8().constData()) : nullptr;
    m_dictionaries.insert(language, loaded);
    m_logger.log(loaded
                     ? QStringLiteral("[EnchantSpellChecker] Loaded %1 for %2").arg(*tag, language)
                     : QStringLiteral("[EnchantSpellChecker] No dictionary for %1; nothing is checked").arg(language));
    return loaded;
}

void EnchantSpellChecker::preload(const QString &language)
{
    // The task captures this; the destructor's waitForDone holds the object until the task ends.
    m_loader.start([this, language] { dictionary(language); });
}

qint64 EnchantSpellChecker::uniqueDocumentTag()
{
    // The atomic counter hands out distinct tags without taking the mutex.
    const qint64 tag = m_nextTag++;
    const QMutexLocker lock(&m_mutex);
    m_openDocuments.insert(tag);
    return tag;
}

void EnchantSpellChecker::closeDocument(qint64 documentTag)
{
    const QMutexLocker lock(&m_mutex);
    m_openDocuments.remove(documentTag);
}

int EnchantSpellChecker::openDocumentCount() const
{
    const QMutexLocker lock(&m_mutex);
    return int(m_openDocuments.size());
}

SpellRange EnchantSpellChecker::firstMisspelling(str_enchant_dict *dictionary, const QString &text, qint64 from,
                                                 qint64 to)
{
    // The scan starts at the word boundary at or before from. A segment that begins before from is
    // stepped over unchecked, and the scan stops once a segment begins at or after to. With "Hello
    // wrld" and from 3, "Hello" at 0 is skipped, " " has no letter, and "wrld" at 6 is checked.
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(from);
    if (!words.isAtBoundary()) {
        words.toPreviousBoundary();
    }
    qint64 begin = words.position();
    while (begin < to) {
        const qint64 end = words.toNextBoundary();
        // toNextBoundary returns -1 at the end of the text.
        if (end < 0) {
            break;
        }
        const QStringView word = QStringView(text).mid(begin, end - begin);
        if (begin >= from && isWord(word)) {
            const QByteArray utf8 = word.toUtf8();
            const QMutexLocker lock(&m_mutex);
            // Enchant returns a positive value for a misspelt word; zero (correct) and a negative
            // value (error) both let the scan go on.
            if (enchant_dict_check(dictionary, utf8.constData(), utf8.size()) > 0) {
                return { begin, end - begin };
            }
        }
        begin = end;
    }
    return {};
}

SpellRange EnchantSpellChecker::checkSpelling(const QString &text, qint64 start, const QString &language, bool wrap,
                                              qint64)
{
    // A start equal to the text's length finds nothing in the first pass and, with wrap, searches
    // the whole text.
    str_enchant_dict *dict = dictionary(language);
    if (!dict || start < 0 || start > text.size()) {
        return {};
    }
    const SpellRange found = firstMisspelling(dict, text, start, text.size());
    // When start is 0 the first pass has already covered everything; otherwise the second pass
    // searches from the beginning up to start.
    if (found.location >= 0 || !wrap || start == 0) {
        return found;
    }
    return firstMisspelling(dict, text, 0, start);
}

QStringList EnchantSpellChecker::guesses(const SpellRange &range, const QString &text, const QString &language, qint64)
{
    str_enchant_dict *dict = dictionary(language);
    if (!dict || range.location < 0 || range.length <= 0 || range.location + range.length > text.size()) {
        return {};
    }
    const QByteArray word = QStringView(text).mid(range.location, range.length).toUtf8();
    // The lock covers both the suggestion call and the freeing of its list, since both use the
    // dictionary.
    const QMutexLocker lock(&m_mutex);
    size_t count = 0;
    char **suggestions = enchant_dict_suggest(dict, word.constData(), word.size(), &count);
    QStringList result;
    for (size_t i = 0; i < count; ++i) {
        result.append(QString::fromUtf8(suggestions[i]));
    }
    if (suggestions) {
        enchant_dict_free_string_list(dict, suggestions);
    }
    return result;
}

} // namespace kavel
