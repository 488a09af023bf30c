#pragma once

#include "core/history/TranslationCategory.h"
#include "core/history/TranslationResult.h"
#include "core/settings/Language.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>

namespace kavel {

// One finished translation or verification, as the history keeps it.
struct Translation
{
    // The shape of the original text, for the history's icons.
    enum class TranslationType { word, phrase, sentence, paragraph };

    QUuid id;
    QString originalText;
    QString translatedText;
    Language sourceLanguage = Language::english;
    Language targetLanguage = Language::english;
    std::optional<Language> detectedLanguage;
    double timestamp = 0; // seconds since 2001-01-01T00:00:00Z, fraction kept
    std::optional<QString> context;
    TranslationCategory category = TranslationCategory::translation;

    // A new record (fresh id) for a translation result; the result's time is kept.
    static Translation from(const TranslationResult &result, const std::optional<QString> &context,
                            TranslationCategory category);

    // Seconds since 2001-01-01T00:00:00Z, the stored form of a moment.
    static double referenceSeconds(const QDateTime &moment);
    static QDateTime dateFromReferenceSeconds(double seconds);

    // Equal under Unicode canonical equivalence ("é" and "e" with a combining acute).
    static bool canonicallyEqual(const QString &a, const QString &b);

    TranslationType type() const;
    // For example "EN→SV".
    QString languagePair() const;

    // Keys in the stored order; absent optionals are left out; the id in upper case.
    nlohmann::ordered_json toJson() const;
    // Strict: a missing or mistyped required member, or an unknown language or category, fails.
    // Unknown members are ignored; the id may be in either case.
    static std::expected<Translation, QString> fromJson(const nlohmann::json &object);

    // A JSON array of records.
    static QByteArray encodeList(const QList<Translation> &records);
    // Fails as a whole when the document or any record cannot be read.
    static std::expected<QList<Translation>, QString> decodeList(const QByteArray &document);

    // Every field equal; texts compared under canonical equivalence.
    friend bool operator==(const Translation &a, const Translation &b);
    // Newer first: a < b when a is the later record.
    friend bool operator<(const Translation &a, const Translation &b) { return a.timestamp > b.timestamp; }
    friend bool operator>(const Translation &a, const Translation &b) { return b < a; }
    friend bool operator<=(const Translation &a, const Translation &b) { return !(b < a); }
    friend bool operator>=(const Translation &a, const Translation &b) { return !(a < b); }
};

} // namespace kavel
