#pragma once

#include <QString>

namespace kavel {

class JsonReader;

// The verifier's answer, possibly fenced; OpenAIVerificationParser reads it.
struct BackendVerificationPayload
{
    QString content;

    static BackendVerificationPayload fromJson(const JsonReader &reader);
    friend bool operator==(const BackendVerificationPayload &, const BackendVerificationPayload &) = default;
};

} // namespace kavel
