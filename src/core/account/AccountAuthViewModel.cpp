/*
 * Drives one sign-in view over the shared account state manager, and reads most of what it shows
 * from that manager. The constructor relays the manager's signals as changed, and also as
 * authSucceeded when authentication turns on. signInWithProvider checks isBusy, clears old
 * messages, then takes one of three paths: a test outcome, the missing-Apple-setup error, or
 * runProviderSignIn. runProviderSignIn marks the wait, awaits the provider's request, then awaits
 * the manager's sign-in. The m_attempt counter is bumped by the destructor and by
 * cancelProviderSignIn, so a provider answer that comes after its wait was abandoned is dropped.
 */
#include "core/account/AccountAuthViewModel.h"

#include "core/account/AppleSignInBridge.h"
#include "core/account/AuthStateManager.h"
#include "core/account/DevelopmentAuthProfile.h"
#include "core/account/GoogleSignInBridge.h"
#include "core/ports/HostInfo.h"

#include <QPointer>

namespace kavel {

namespace {

// The quiet text for a cancelled browser flow; a user cancel, a test outcome and a reported
// cancellation all show this same text.
QString cancelledMessage(ExternalAuthProvider provider)
{
    return ExternalAuthProviders::displayName(provider) + QStringLiteral(" sign-in was cancelled.");
}

} // namespace

AccountAuthViewModel::AccountAuthViewModel(const AccountSignIn &signIn, QObject *parent)
    : QObject(parent)
    , m_signIn(signIn)
{
    AuthStateManager *manager = &m_signIn.stateManager;
    // Each of these manager signals only re-emits changed, because the view's values are read from
    // the manager on demand.
    for (auto signal : { &AuthStateManager::currentUserChanged, &AuthStateManager::isRestoringSessionChanged,
                         &AuthStateManager::isLoadingChanged, &AuthStateManager::authProviderChanged,
                         &AuthStateManager::lastErrorChanged }) {
        connect(manager, signal, this, &AccountAuthViewModel::changed);
    }
    // authSucceeded fires only when the flag turns true, so signing out emits changed alone.
    connect(manager, &AuthStateManager::isAuthenticatedChanged, this, [this, manager] {
        Q_EMIT changed();
        if (manager->isAuthenticated()) {
            Q_EMIT authSucceeded();
        }
    });
}

AccountAuthViewModel::~AccountAuthViewModel()
{
    // Bumped first, so an answer that still reaches runProviderSignIn counts as stale.
    ++m_attempt;
    if (m_waitingProvider == ExternalAuthProvider::google) {
        m_signIn.google.cancel();
    } else if (m_waitingProvider == ExternalAuthProvider::apple) {
        m_signIn.apple.cancel();
    }
}

AccountAuthViewModel::State AccountAuthViewModel::state() const
{
    const AuthStateManager &manager = m_signIn.stateManager;
    if (manager.isRestoringSession()) {
        return State::restoring;
    }
    // Both the flag and a user are needed; authenticated without a user reads as signed out.
    if (manager.isAuthenticated() && manager.currentUser()) {
        return State::signedIn;
    }
    return State::signedOut;
}

bool AccountAuthViewModel::isBusy() const
{
    // A provider wait counts as busy even while the manager itself is idle.
    return isLoading() || m_waitingProvider.has_value();
}

bool AccountAuthViewModel::isLoading() const
{
    return m_signIn.stateManager.isLoading();
}

QString AccountAuthViewModel::waitingText() const
{
    if (!m_waitingProvider) {
        return {};
    }
    return QStringLiteral("Continue signing in with %1 in your web browser.")
        .arg(ExternalAuthProviders::displayName(*m_waitingProvider));
}

std::optional<AccountAuthViewModel::Message> AccountAuthViewModel::message() const
{
    // A manager error wins over the provider message, so reportFailure clears the error when it
    // shows a cancellation.
    if (const auto &error = m_signIn.stateManager.lastError()) {
        return Message { error->userFriendlyMessage(), true };
    }
    if (m_providerMessage) {
        return Message { *m_providerMessage, false };
    }
    return std::nullopt;
}

std::optional<ExternalAuthUITestOutcome> AccountAuthViewModel::testOutcome(ExternalAuthProvider provider) const
{
    return ExternalAuthUITestOverrides::outcome(provider, m_signIn.host.environment());
}

QString AccountAuthViewModel::developmentEmail() const
{
    return DevelopmentAuthProfile::localMachine(m_signIn.host.hostName()).email;
}

QString AccountAuthViewModel::signedInTitle() const
{
    const auto &user = m_signIn.stateManager.currentUser();
    return QStringLiteral("Signed in as ") + (user ? user->username : QString());
}

QString AccountAuthViewModel::signedInEmail() const
{
    const auto &user = m_signIn.stateManager.currentUser();
    return user ? user->email : QString();
}

std::optional<QString> AccountAuthViewModel::providerLine() const
{
    const auto &provider = m_signIn.stateManager.authProvider();
    if (!provider) {
        return std::nullopt;
    }
    return QStringLiteral("Provider: ") + ExternalAuthProviders::displayName(*provider);
}

void AccountAuthViewModel::beginAttempt()
{
    setProviderMessage(std::nullopt);
    m_signIn.stateManager.clearError();
}

void AccountAuthViewModel::signInWithProvider(ExternalAuthProvider provider)
{
    if (isBusy() || provider == ExternalAuthProvider::developmentMock) {
        return;
    }
    beginAttempt();
    // A test outcome, read from the host environment, replaces the real flow completely.
    if (const auto outcome = testOutcome(provider)) {
        applyTestOutcome(provider, *outcome);
        return;
    }
    // Apple without a redirect relay fails here without opening a browser; Google has no such
    // check.
    if (provider == ExternalAuthProvider::apple && !m_signIn.appleConfigured) {
        m_signIn.stateManager.setLastError(AuthError::missingExternalAuthConfiguration(provider));
        return;
    }
    // The returned task is not kept; the flow goes on by itself after this returns.
    runProviderSignIn(provider);
}

void AccountAuthViewModel::signInForLocalDevelopment()
{
    if (isBusy()) {
        return;
    }
    beginAttempt();
    // A failure is published by the state manager.
    [](AuthStateManager &manager) -> QCoro::Task<> {
        const auto result = co_await manager.signInForLocalDevelopment();
        Q_UNUSED(result);
    }(m_signIn.stateManager);
}

void AccountAuthViewModel::cancelProviderSignIn()
{
    // Copied first, because cancel may clear m_waitingProvider before it returns.
    const auto provider = m_waitingProvider;
    if (!provider) {
        return;
    }
    // The provider answers its waiting flow as cancelled, which ends the wait below.
    if (*provider == ExternalAuthProvider::google) {
        m_signIn.google.cancel();
    } else {
        m_signIn.apple.cancel();
    }
    // Only when the cancel did not already end the wait: the bump makes the pending answer stale,
    // and the message is set here instead.
    if (m_waitingProvider) {
        ++m_attempt;
        setWaitingProvider(std::nullopt);
        setProviderMessage(cancelledMessage(*provider));
    }
}

void AccountAuthViewModel::signOut()
{
    // Same parameter-not-capture form as above; the logout result is not examined.
    [](AuthStateManager &manager) -> QCoro::Task<> { co_await manager.logout(); }(m_signIn.stateManager);
}

void AccountAuthViewModel::continueSignedIn()
{
    Q_EMIT authSucceeded();
}

void AccountAuthViewModel::applyTestOutcome(ExternalAuthProvider provider, const ExternalAuthUITestOutcome &outcome)
{
    // unavailable becomes a network error that carries the test's message; cancelled becomes the
    // quiet message only.
    switch (outcome.kind) {
    case ExternalAuthUITestOutcome::Kind::unavailable:
        m_signIn.stateManager.setLastError(AuthError::networkError(outcome.message));
        break;
    case ExternalAuthUITestOutcome::Kind::cancelled:
        setProviderMessage(cancelledMessage(provider));
        break;
    }
}

void AccountAuthViewModel::reportFailure(ExternalAuthProvider provider, const AuthError &error)
{
    // Whole-value equality, so only a cancellation from this same provider is quiet; for example
    // Google's cancellation reported for Apple becomes an error.
    if (error == AuthError::providerSignInCancelled(provider)) {
        setProviderMessage(cancelledMessage(provider));
        m_signIn.stateManager.clearError();
    } else {
        m_signIn.stateManager.setLastError(error);
    }
}

QCoro::Task<std::expected<ExternalAuthSignInRequest, AuthError>>
AccountAuthViewModel::providerRequest(ExternalAuthProvider provider)
{
    // Google's bridge runs the whole flow; Apple's raw credential is turned into a request using
    // the stored profiles.
    if (provider == ExternalAuthProvider::google) {
        co_return co_await GoogleSignInBridge::signIn(m_signIn.configuration, m_signIn.google);
    }
    // No nonce: the sign-in request carries none.
    const auto credential = co_await m_signIn.apple.signIn(QString());
    co_return AppleSignInBridge::signInRequest(credential, m_signIn.appleProfiles);
}

QCoro::Task<> AccountAuthViewModel::runProviderSignIn(ExternalAuthProvider provider)
{
    // Notices if the view is destroyed during either await.
    QPointer<AccountAuthViewModel> self(this);
    // Example: this attempt holds 3; a cancel bumps m_attempt to 4, so the answer is dropped with
    // no wait change and no message.
    const quint64 attempt = ++m_attempt;
    setWaitingProvider(provider);
    const auto request = co_await providerRequest(provider);
    if (!self || attempt != m_attempt) {
        co_return;
    }
    // The wait is cleared before any failure is shown, so isBusy is false when the message
    // appears.
    setWaitingProvider(std::nullopt);
    if (!request) {
        reportFailure(provider, request.error());
        co_return;
    }
    // Only self is checked after this await: once a request exists, its failure is reported even
    // if another attempt has started.
    const auto session = co_await m_signIn.stateManager.signIn(*request);
    if (self && !session) {
        reportFailure(provider, session.error());
    }
}

void AccountAuthViewModel::setProviderMessage(std::optional<QString> message)
{
    // Emits only on a real change, so repeated clears stay silent.
    if (m_providerMessage != message) {
        m_providerMessage = std::move(message);
        Q_EMIT changed();
    }
}

void AccountAuthViewModel::setWaitingProvider(std::optional<ExternalAuthProvider> provider)
{
    if (m_waitingProvider != provider) {
        m_waitingProvider = provider;
        Q_EMIT changed();
    }
}

} // namespace kavel
