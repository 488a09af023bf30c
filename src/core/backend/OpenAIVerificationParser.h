#pragma once

#include "core/backend/VerificationResult.h"

#include <expected>

namespace kavel {

enum class VerificationResultParseError { invalidResponse };

QString description(VerificationResultParseError error);

// Reads the verifier's answer text, possibly wrapped in a json code fence.
namespace OpenAIVerificationParser {

std::expected<VerificationResult, VerificationResultParseError> parse(const QString &text);

} // namespace OpenAIVerificationParser

} // namespace kavel
