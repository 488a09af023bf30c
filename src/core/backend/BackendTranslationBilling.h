/*
 * Holds what one translation was charged, decoded from the answer's billing object and compared
 * member by member.
 */
#pragma once

#include <QString>

namespace kavel {

class JsonReader;

// What a translation cost.
struct BackendTranslationBilling
{
    QString meteringSource;
    qint64 chargedUsdMicros = 0;

    static BackendTranslationBilling fromJson(const JsonReader &reader);
    friend bool operator==(const BackendTranslationBilling &, const BackendTranslationBilling &) = default;
};

} // namespace kavel
