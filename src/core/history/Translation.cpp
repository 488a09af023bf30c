/*
 * Converts history records to and from JSON and supplies their comparisons, time conversion and
 * classification. fromJson walks a record's members through RecordReader, which remembers only the
 * first problem and hands back defaults afterwards, so the single error message names the first
 * bad member. decodeList rejects the whole array if any record fails. Times are stored as seconds
 * from a fixed reference moment, and text comparisons treat canonically equivalent strings as
 * equal.
 */
#include "core/history/Translation.h"

#include "core/history/HistoryDocument.h"

namespace kavel {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 kReferenceDateMSecs = 978307200000;

using Json = nlohmann::json;

QString toQString(const std::string &utf8)
{
    // Passing the size converts the whole byte string, not only up to a first zero byte.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toStdString(const QString &text)
{
    return text.toStdString();
}

// The canonical 8-4-4-4-12 form only, letters of either case.
bool isCanonicalUuid(const QString &text)
{
    // A braced form is 38 characters and one without hyphens is 32, so both fail here.
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        // At the four hyphen positions only '-' passes; everywhere else only a hex digit does.
        if (hyphenPlace ? c != u'-' : !hex) {
            return false;
        }
    }
    return true;
}

// Reads the members of one stored record; the first failure is kept and later reads give defaults.
class RecordReader
{
public:
    explicit RecordReader(const Json &object)
        : m_object(object)
    { }

    const std::optional<QString> &error() const { return m_error; }

    QUuid uuid(const char *key)
    {
        const QString text = string(key);
        // The format is checked only when reading the string succeeded, so a missing id reports
        // "missing member" rather than "not a UUID".
        if (!m_error && !isCanonicalUuid(text)) {
            fail(QStringLiteral("member %1 is not a UUID"), key);
        }
        return m_error ? QUuid() : QUuid::fromString(text);
    }

    QString string(const char *key)
    {
        const auto it = m_object.find(key);
        if (it == m_object.end()) {
            fail(QStringLiteral("missing member %1"), key);
            return {};
        }
        // A present non-string member records the failure and reads as an empty string.
        return stringValue(*it, key).value_or(QString());
    }

    // Absent for a missing member or null.
    std::optional<QString> optionalString(const char *key)
    {
        const auto it = m_object.find(key);
        // A JSON null counts as absent, but a present non-string member fails.
        if (it == m_object.end() || it->is_null()) {
            return std::nullopt;
        }
        return stringValue(*it, key);
    }

    // On any failure the language falls back to english; fromJson then returns the error instead
    // of the record.
    Language language(const char *key) { return languageValue(string(key), key).value_or(Language::english); }

    std::optional<Language> optionalLanguage(const char *key)
    {
        const auto raw = optionalString(key);
        return raw ? languageValue(*raw, key) : std::nullopt;
    }

    double number(const char *key)
    {
        const auto it = m_object.find(key);
        if (it == m_object.end()) {
            fail(QStringLiteral("missing member %1"), key);
            return 0;
        }
        if (!it->is_number()) {
            fail(QStringLiteral("member %1 is not a number"), key);
            return 0;
        }
        // Integers satisfy is_number too and are converted to double, so 12 reads as 12.0.
        return it->get<double>();
    }

    // "translation" when missing or null.
    TranslationCategory category(const char *key)
    {
        const auto raw = optionalString(key);
        if (!raw) {
            return TranslationCategory::translation;
        }
        const auto value = translationCategoryFromRawValue(*raw);
        // Example: "Verification" fails, since the match is exact and case-sensitive.
        if (!value) {
            fail(QStringLiteral("member %1 is not a known category"), key);
        }
        return value.value_or(TranslationCategory::translation);
    }

private:
    std::optional<QString> stringValue(const Json &value, const char *key)
    {
        if (!value.is_string()) {
            fail(QStringLiteral("member %1 is not a string"), key);
            return std::nullopt;
        }
        return toQString(value.get_ref<const std::string &>());
    }

    std::optional<Language> languageValue(const QString &rawValue, const char *key)
    {
        // Skipped after an earlier failure, so the empty string left by a failed read is not
        // looked up as well.
        if (m_error) {
            return std::nullopt;
        }
        const auto value = Language::fromRawValue(rawValue);
        if (!value) {
            fail(QStringLiteral("member %1 is not a known language"), key);
        }
        return value;
    }

    void fail(const QString &message, const char *key)
    {
        if (!m_error) {
            // Only the first message is kept, with the key filled into its %1.
            m_error = message.arg(QLatin1String(key));
        }
    }

    const Json &m_object;
    std::optional<QString> m_error;
};

} // namespace

Translation Translation::from(const TranslationResult &result, const std::optional<QString> &context,
                              TranslationCategory category)
{
    return Translation { QUuid::createUuid(),
                         result.originalText,
                         result.translatedText,
                         result.sourceLanguage,
                         result.targetLanguage,
                         result.detectedLanguage,
                         result.timestamp,
                         context,
                         category };
}

double Translation::referenceSeconds(const QDateTime &moment)
{
    // Example: a moment 1500 ms after the reference gives 1.5; earlier moments give negative
    // seconds.
    return static_cast<double>(moment.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0;
}

QDateTime Translation::dateFromReferenceSeconds(double seconds)
{
    // Rounded to whole milliseconds: 0.0016 seconds becomes 1.6 ms and then 2.
    return QDateTime::fromMSecsSinceEpoch(kReferenceDateMSecs + qRound64(seconds * 1000.0), Qt::UTC);
}

bool Translation::canonicallyEqual(const QString &a, const QString &b)
{
    // Exact equality is tried first so identical strings skip normalisation; otherwise both are
    // decomposed to NFD and compared.
    return a == b || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

Translation::TranslationType Translation::type() const
{
    // Only spaces separate words, and runs of them count once: "good  morning" is two words.
    const qsizetype words = QStringView(originalText).split(u' ', Qt::SkipEmptyParts).size();
    const bool hasSentenceMark
        = originalText.contains(u'.') || originalText.contains(u'!') || originalText.contains(u'?');
    // Examples: "hello" is a word and "good morning" a phrase; "Hi there." has two words and a
    // full stop, so it is neither phrase nor sentence and falls to paragraph, as do empty text and
    // more than 20 words.
    if (words == 1) {
        return TranslationType::word;
    }
    if (!hasSentenceMark && words >= 2 && words <= 4) {
        return TranslationType::phrase;
    }
    if (words >= 5 && words <= 20) {
        return TranslationType::sentence;
    }
    return TranslationType::paragraph;
}

QString Translation::languagePair() const
{
    return sourceLanguage.rawValue() + QChar(0x2192) + targetLanguage.rawValue();
}

nlohmann::ordered_json Translation::toJson() const
{
    nlohmann::ordered_json object;
    // Braceless and upper case, a form isCanonicalUuid accepts on reading.
    object["id"] = toStdString(id.toString(QUuid::WithoutBraces).toUpper());
    object["originalText"] = toStdString(originalText);
    object["translatedText"] = toStdString(translatedText);
    object["sourceLanguage"] = toStdString(sourceLanguage.rawValue());
    object["targetLanguage"] = toStdString(targetLanguage.rawValue());
    if (detectedLanguage) {
        object["detectedLanguage"] = toStdString(detectedLanguage->rawValue());
    }
    object["timestamp"] = timestamp;
    if (context) {
        object["context"] = toStdString(*context);
    }
    object["category"] = toStdString(rawValue(category));
    return object;
}

std::expected<Translation, QString> Translation::fromJson(const nlohmann::json &object)
{
    if (!object.is_object()) {
        return std::unexpected(QStringLiteral("record is not an object"));
    }
    // Elements of a braced initializer are evaluated left to right, which is what fixes the
    // reading order.
    RecordReader read(object);
    // Members are read in this order, so the error names the first bad one.
    Translation record { read.uuid("id"),
                         read.string("originalText"),
                         read.string("translatedText"),
                         read.language("sourceLanguage"),
                         read.language("targetLanguage"),
                         read.optionalLanguage("detectedLanguage"),
                         read.number("timestamp"),
                         read.optionalString("context"),
                         read.category("category") };
    // Every member was still read; the partly filled record is dropped.
    if (read.error()) {
        return std::unexpected(*read.error());
    }
    return record;
}

QByteArray Translation::encodeList(const QList<Translation> &records)
{
    return HistoryDocument { records, {} }.encode();
}

std::expected<QList<Translation>, QString> Translation::decodeList(const QByteArray &document)
{
    // Parsing without exceptions returns a discarded value on malformed input, caught below.
    const Json array = Json::parse(document.constBegin(), document.constEnd(), nullptr, false);
    if (array.is_discarded() || !array.is_array()) {
        return std::unexpected(QStringLiteral("not a JSON array"));
    }
    QList<Translation> records;
    records.reserve(static_cast<qsizetype>(array.size()));
    for (const Json &object : array) {
        auto record = fromJson(object);
        if (!record) {
            // One bad record fails the whole list, with that record's message.
            return std::unexpected(record.error());
        }
        records.append(std::move(*record));
    }
    return records;
}

bool operator==(const Translation &a, const Translation &b)
{
    // Both contexts absent counts as equal; one present and one absent does not.
    const bool contextsEqual = a.context.has_value() == b.context.has_value()
        && (!a.context || Translation::canonicallyEqual(*a.context, *b.context));
    return a.id == b.id && a.sourceLanguage == b.sourceLanguage && a.targetLanguage == b.targetLanguage
        && a.detectedLanguage == b.detectedLanguage && a.timestamp == b.timestamp && a.category == b.category
        && contextsEqual && Translation::canonicallyEqual(a.originalText, b.originalText)
        && Translation::canonicallyEqual(a.translatedText, b.translatedText);
}

} // namespace kavel
