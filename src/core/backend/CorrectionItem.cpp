/*
 * Decodes one verifier correction and derives its list key from its fields.
 */
#include "core/backend/CorrectionItem.h"

#include "core/backend/JsonReader.h"

namespace kavel {

QString CorrectionItem::id() const
{
    // Joins all three fields with '|': "teh", "the", "typo" gives "teh|the|typo".
    return original + u'|' + corrected + u'|' + explanation;
}

CorrectionItem CorrectionItem::fromJson(const JsonReader &reader)
{
    return { reader.string("original"), reader.string("corrected"), reader.string("explanation") };
}

} // namespace kavel
