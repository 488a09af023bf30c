#pragma once

#include "core/backend/CorrectionItem.h"

#include <QList>

namespace kavel {

// The structured verification of one text.
struct VerificationResult
{
    QString translation;
    QList<CorrectionItem> corrections;
    QString naturalVersion;
    bool isCorrect = false;

    // Shows an answer that could not be parsed as its trimmed text, with nothing else.
    static VerificationResult fallback(const QString &rawText);

    // Keys "translation", "corrections", "natural", "isCorrect".
    static VerificationResult fromJson(const JsonReader &reader);
    friend bool operator==(const VerificationResult &, const VerificationResult &) = default;
};

} // namespace kavel
