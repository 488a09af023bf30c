/*
 * Decodes fuzzer bytes as UTF-8 text, hands them to the verification parser and discards whatever
 * it returns.
 */
#include "core/backend/OpenAIVerificationParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)kavel::OpenAIVerificationParser::parse(text);
    return 0;
}
