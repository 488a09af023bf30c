/*
 * Builds and checks the verification answer: a JSON object with translation, corrections, natural
 * and isCorrect, written indented inside a ```json fence. fenced() builds it from values,
 * refence() accepts a model's reply only when it parses to that shape and rewrites it in the same
 * form, and instructions() is the prompt asking a model for it.
 */
#include "devserver/VerificationAnswer.h"

namespace kavel::devserver::VerificationAnswer {

namespace {

QString fence(const nlohmann::json &object)
{
    // dump(2) indents by two spaces; nlohmann::json's default objects are sorted, so members come
    // out alphabetically whatever order they were built in.
    return QStringLiteral("```json\n") + QString::fromStdString(object.dump(2)) + QStringLiteral("\n```");
}

bool isVerificationObject(const nlohmann::json &value)
{
    // Extra members are allowed; only the four required ones and their types are checked.
    if (!value.is_object() || !value.contains("translation") || !value["translation"].is_string()
        || !value.contains("natural") || !value["natural"].is_string() || !value.contains("isCorrect")
        || !value["isCorrect"].is_boolean() || !value.contains("corrections") || !value["corrections"].is_array()) {
        return false;
    }
    for (const auto &item : value["corrections"]) {
        for (const char *key : { "original", "corrected", "explanation" }) {
            // Every correction needs all three string members; an empty array passes.
            if (!item.is_object() || !item.contains(key) || !item[key].is_string()) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

QString fenced(const QString &translation, const QList<CorrectionEntry> &corrections, const QString &natural,
               bool isCorrect)
{
    auto items = nlohmann::json::array();
    for (const CorrectionEntry &entry : corrections) {
        items.push_back({ { "original", entry.original.toStdString() },
                          { "corrected", entry.corrected.toStdString() },
                          { "explanation", entry.explanation.toStdString() } });
    }
    nlohmann::json object { { "translation", translation.toStdString() },
                            { "corrections", std::move(items) },
                            { "natural", natural.toStdString() },
                            { "isCorrect", isCorrect } };
    return fence(object);
}

std::optional<QString> refence(const QString &modelContent)
{
    QString text = modelContent.trimmed();
    // Markers are removed wherever they occur, even inside string values; prose around the block
    // remains and makes the parse fail.
    text.remove(QStringLiteral("```json"));
    text.remove(QStringLiteral("```"));
    const std::string utf8 = text.trimmed().toStdString();
    // Parsing without exceptions turns bad JSON into a discarded value instead of throwing.
    const nlohmann::json parsed = nlohmann::json::parse(utf8, nullptr, false);
    if (parsed.is_discarded() || !isVerificationObject(parsed)) {
        return std::nullopt;
    }
    return fence(parsed);
}

QString instructions(const QString &sourceLanguage, const QString &translationLanguage)
{
    // The two-argument arg() fills %1 and %2 in one pass, so a "%2" inside the source language
    // name is not substituted again.
    return QStringLiteral(
               "You check text written in %1 by a non-native writer for spelling, grammar and word choice. "
               "Answer with one JSON object and nothing else, with exactly these members: "
               "\"translation\" (string: the text translated into %2), "
               "\"corrections\" (array of objects with string members \"original\" (the wrong passage as written), "
               "\"corrected\" (its replacement) and \"explanation\" (why, written in %2); empty when nothing is "
               "wrong), \"natural\" (string: a more natural version of the whole text in %1) and "
               "\"isCorrect\" (boolean: true when the text needs no correction).")
        .arg(sourceLanguage, translationLanguage);
}

} // namespace kavel::devserver::VerificationAnswer
