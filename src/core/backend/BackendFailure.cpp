/*
 * Gives a failure's user-facing text, with a fixed word for cancellation.
 */
#include "core/backend/BackendFailure.h"

namespace kavel {

QString BackendFailure::message() const
{
    return m_error ? m_error->message() : QStringLiteral("Cancelled");
}

} // namespace kavel
