#include "core/history/Translation.h"

namespace kavel {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 kReferenceDateMSecs = 978307200000;

using Json = nlohmann::json;

QString toQString(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toStdString(const QString &text)
{
    return text.toStdString();
}

// The canonical 8-4-4-4-12 form only, letters of either case.
bool isCanonicalUuid(const QString &text)
{
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hex) {
            return false;
        }
    }
    return true;
}

std::expected<QString, QString> requiredString(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        return std::unexpected(QStringLiteral("missing member %1").arg(QLatin1String(key)));
    }
    if (!it->is_string()) {
        return std::unexpected(QStringLiteral("member %1 is not a string").arg(QLatin1String(key)));
    }
    return toQString(it->get_ref<const std::string &>());
}

// Absent for a missing member or null.
std::expected<std::optional<QString>, QString> optionalString(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::optional<QString>();
    }
    if (!it->is_string()) {
        return std::unexpected(QStringLiteral("member %1 is not a string").arg(QLatin1String(key)));
    }
    return std::optional<QString>(toQString(it->get_ref<const std::string &>()));
}

std::expected<Language, QString> language(const QString &rawValue, const char *key)
{
    if (const auto value = Language::fromRawValue(rawValue)) {
        return *value;
    }
    return std::unexpected(QStringLiteral("member %1 is not a known language").arg(QLatin1String(key)));
}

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
    return static_cast<double>(moment.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0;
}

QDateTime Translation::dateFromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(kReferenceDateMSecs + qRound64(seconds * 1000.0), Qt::UTC);
}

bool Translation::canonicallyEqual(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

Translation::TranslationType Translation::type() const
{
    const qsizetype words = QStringView(originalText).split(u' ', Qt::SkipEmptyParts).size();
    const bool hasSentenceMark
        = originalText.contains(u'.') || originalText.contains(u'!') || originalText.contains(u'?');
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
    Translation record;

    const auto id = requiredString(object, "id");
    if (!id) {
        return std::unexpected(id.error());
    }
    if (!isCanonicalUuid(*id)) {
        return std::unexpected(QStringLiteral("member id is not a UUID"));
    }
    record.id = QUuid::fromString(*id);

    const auto originalText = requiredString(object, "originalText");
    const auto translatedText = requiredString(object, "translatedText");
    const auto source = requiredString(object, "sourceLanguage");
    const auto target = requiredString(object, "targetLanguage");
    for (const auto *member : { &originalText, &translatedText, &source, &target }) {
        if (!*member) {
            return std::unexpected(member->error());
        }
    }
    record.originalText = *originalText;
    record.translatedText = *translatedText;
    const auto sourceLanguage = language(*source, "sourceLanguage");
    if (!sourceLanguage) {
        return std::unexpected(sourceLanguage.error());
    }
    record.sourceLanguage = *sourceLanguage;
    const auto targetLanguage = language(*target, "targetLanguage");
    if (!targetLanguage) {
        return std::unexpected(targetLanguage.error());
    }
    record.targetLanguage = *targetLanguage;

    const auto detected = optionalString(object, "detectedLanguage");
    if (!detected) {
        return std::unexpected(detected.error());
    }
    if (*detected) {
        const auto detectedLanguage = language(**detected, "detectedLanguage");
        if (!detectedLanguage) {
            return std::unexpected(detectedLanguage.error());
        }
        record.detectedLanguage = *detectedLanguage;
    }

    const auto timestamp = object.find("timestamp");
    if (timestamp == object.end()) {
        return std::unexpected(QStringLiteral("missing member timestamp"));
    }
    if (!timestamp->is_number()) {
        return std::unexpected(QStringLiteral("member timestamp is not a number"));
    }
    record.timestamp = timestamp->get<double>();

    const auto context = optionalString(object, "context");
    if (!context) {
        return std::unexpected(context.error());
    }
    record.context = *context;

    const auto category = optionalString(object, "category");
    if (!category) {
        return std::unexpected(category.error());
    }
    if (*category) {
        const auto value = translationCategoryFromRawValue(**category);
        if (!value) {
            return std::unexpected(QStringLiteral("member category is not a known category"));
        }
        record.category = *value;
    }
    return record;
}

QByteArray Translation::encodeList(const QList<Translation> &records)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Translation &record : records) {
        array.push_back(record.toJson());
    }
    // Replace rather than throw should a text hold something that is not UTF-8.
    return QByteArray::fromStdString(array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::expected<QList<Translation>, QString> Translation::decodeList(const QByteArray &document)
{
    const Json array = Json::parse(document.constBegin(), document.constEnd(), nullptr, false);
    if (array.is_discarded() || !array.is_array()) {
        return std::unexpected(QStringLiteral("not a JSON array"));
    }
    QList<Translation> records;
    records.reserve(static_cast<qsizetype>(array.size()));
    for (const Json &object : array) {
        auto record = fromJson(object);
        if (!record) {
            return std::unexpected(record.error());
        }
        records.append(std::move(*record));
    }
    return records;
}

bool operator==(const Translation &a, const Translation &b)
{
    const bool contextsEqual = a.context.has_value() == b.context.has_value()
        && (!a.context || Translation::canonicallyEqual(*a.context, *b.context));
    return a.id == b.id && a.sourceLanguage == b.sourceLanguage && a.targetLanguage == b.targetLanguage
        && a.detectedLanguage == b.detectedLanguage && a.timestamp == b.timestamp && a.category == b.category
        && contextsEqual && Translation::canonicallyEqual(a.originalText, b.originalText)
        && Translation::canonicallyEqual(a.translatedText, b.translatedText);
}

} // namespace kavel
