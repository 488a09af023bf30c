/*
 * Reads the verifier's result object, whose single required member is the content string.
 */
#include "core/backend/BackendVerificationPayload.h"

#include "core/backend/JsonReader.h"

namespace kavel {

BackendVerificationPayload BackendVerificationPayload::fromJson(const JsonReader &reader)
{
    return { reader.string("content") };
}

} // namespace kavel
