#include "core/account/APIErrorResponse.h"

#include "core/backend/JsonReader.h"

namespace kavel {

APIErrorResponse APIErrorResponse::fromJson(const JsonReader &reader)
{
    return { reader.string("error"), reader.optionalString("code"), reader.optionalStrings("details") };
}

} // namespace kavel
