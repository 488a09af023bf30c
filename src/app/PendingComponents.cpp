#include "PendingComponents.h"

namespace kavel {

namespace {
QString unavailable(const QString &component, const QString &what)
{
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

UnavailableAccountWindow::UnavailableAccountWindow(Logger &logger)
    : m_logger(logger)
{ }

void UnavailableAccountWindow::show()
{
    m_logger.log(unavailable(QStringLiteral("AccountSessionWindow"), QStringLiteral("Sign-in")));
}

} // namespace kavel
