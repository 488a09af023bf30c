/*
 * Fuzz entry point that feeds each input, unchanged, to six response decoders in turn and discards
 * their results; only a crash or sanitizer report counts as failure.
 */
#include "core/backend/AccountUsageResponse.h"
#include "core/backend/BackendQuotaExceededResponse.h"
#include "core/backend/BackendTranslationPayload.h"
#include "core/backend/BackendVerificationPayload.h"
#include "core/backend/BackendVerificationResponse.h"
#include "core/backend/BackendWordTranslationResponse.h"
#include "core/backend/JsonReader.h"

#include <cstddef>
#include <cstdint>

// Every answer body the client decodes goes through all decoders: each must fail cleanly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kavel;
    // fromRawData wraps the fuzzer's buffer without copying it.
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // A fixed instant keeps time-dependent checks reproducible across runs.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    (void)decodeJson<BackendTranslationPayload>(body, now);
    (void)decodeJson<BackendVerificationPayload>(body, now);
    (void)decodeJson<BackendVerificationResponse>(body, now);
    (void)decodeJson<BackendWordTranslationResponse>(body, now);
    (void)decodeJson<AccountUsageResponse>(body, now);
    (void)decodeJson<BackendQuotaExceededResponse>(body, now);
    return 0;
}
