#pragma once

#include "core/ports/SpellChecker.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

#include <atomic>
#include <optional>

struct str_enchant_broker;
struct str_enchant_dict;

namespace kavel {

class Logger;

// Spell checking over Enchant-2 with the system's dictionaries. Locale identifiers ("en", "sv",
// "pt_BR") map to installed dictionaries; Chinese has none, so a check finds nothing. A dictionary
// takes tens of milliseconds to load and is kept for the life of the process.
class EnchantSpellChecker : public SpellChecker
{
public:
    explicit EnchantSpellChecker(Logger &logger);
    ~EnchantSpellChecker() override;

    qint64 uniqueDocumentTag() override;
    SpellRange checkSpelling(const QString &text, qint64 start, const QString &language, bool wrap,
                             qint64 documentTag) override;
    QStringList guesses(const SpellRange &range, const QString &text, const QString &language,
                        qint64 documentTag) override;
    void closeDocument(qint64 documentTag) override;

    // Loads a language's dictionary on a worker thread, so the first check need not wait for it.
    void preload(const QString &language);
    // The installed dictionary a locale identifier maps to.
    std::optional<QString> dictionaryFor(const QString &language);
    int openDocumentCount() const;

private:
    str_enchant_dict *dictionary(const QString &language);
    SpellRange firstMisspelling(str_enchant_dict *dictionary, const QString &text, qint64 from, qint64 to);

    Logger &m_logger;
    mutable QMutex m_mutex; // Enchant's broker and dictionaries are not thread-safe
    str_enchant_broker *m_broker = nullptr;
    QHash<QString, str_enchant_dict *> m_dictionaries; // by locale identifier; null when none
    QSet<qint64> m_openDocuments;
    std::atomic<qint64> m_nextTag { 1 };
    QThreadPool m_loader;
};

} // namespace kavel
