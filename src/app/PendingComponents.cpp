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

SignedOutSessionCoordinator::SignedOutSessionCoordinator(Logger &logger)
    : m_logger(logger)
{ }

QCoro::Task<> SignedOutSessionCoordinator::restoreSession()
{
    co_return;
}

QCoro::Task<> SignedOutSessionCoordinator::logout()
{
    co_return;
}

void SignedOutSessionCoordinator::showAuthenticationWindowIfNeeded()
{
    m_logger.log(unavailable(QStringLiteral("AccountSessionWindow"), QStringLiteral("Sign-in")));
}

QCoro::Task<> SignedOutSessionCoordinator::signOutAndShowAuthentication()
{
    showAuthenticationWindowIfNeeded();
    co_return;
}

} // namespace kavel
