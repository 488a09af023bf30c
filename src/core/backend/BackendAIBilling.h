#pragma once

#include <QString>

namespace kavel {

class JsonReader;

// What a verification cost and which model answered it.
struct BackendAIBilling
{
    QString meteringSource;
    qint64 chargedUsdMicros = 0;
    QString provider;
    QString model;

    static BackendAIBilling fromJson(const JsonReader &reader);
    friend bool operator==(const BackendAIBilling &, const BackendAIBilling &) = default;
};

} // namespace kavel
