#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kavel::devserver {

struct CorrectionEntry
{
    QString original;
    QString corrected;
    QString explanation;
};

// The verifier's answer form and the fenced block a model writes it in.
namespace VerificationAnswer {

QString fenced(const QString &translation, const QList<CorrectionEntry> &corrections, const QString &natural,
               bool isCorrect);
// A model's answer re-fenced when it holds a valid verification object; nothing otherwise.
std::optional<QString> refence(const QString &modelContent);
// The instructions that make a chat model answer in the form above.
QString instructions(const QString &sourceLanguage, const QString &translationLanguage);

} // namespace VerificationAnswer

} // namespace kavel::devserver
