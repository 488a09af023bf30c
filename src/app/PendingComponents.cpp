/*
 * A window placeholder whose show() only writes a log line naming the component and saying that
 * its window is unavailable.
 */
#include "PendingComponents.h"

namespace kavel {

namespace {
QString unavailable(const QString &component, const QString &what)
{
    // For component "History" this gives "[History] This window is not available in this build".
    return u'[' + component + QStringLiteral("] ") + what + QStringLiteral(" is not available in this build");
}
} // namespace

UnavailableWindow::UnavailableWindow(Logger &logger, QString component)
    : m_logger(logger)
    , m_component(std::move(component))
{ }

void UnavailableWindow::show()
{
    m_logger.log(unavailable(m_component, QStringLiteral("This window")));
}

} // namespace kavel
