#pragma once

#include <QString>

namespace kavel {

class JsonReader;

// One problem the verifier found.
struct CorrectionItem
{
    QString original;
    QString corrected;
    QString explanation;

    // Keys list rows; identical items share it.
    QString id() const;

    static CorrectionItem fromJson(const JsonReader &reader);
    friend bool operator==(const CorrectionItem &, const CorrectionItem &) = default;
};

} // namespace kavel
