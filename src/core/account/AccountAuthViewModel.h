#pragma once

#include "core/account/AccountSignIn.h"
#include "core/account/AuthError.h"
#include "core/account/ExternalAuthProvider.h"
#include "core/account/ExternalAuthSignInRequest.h"
#include "core/account/ExternalAuthUITestOverrides.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace kavel {

// The state of one sign-in view: which of its three faces shows, the message line and the
// provider flow it waits for. Everything but the provider message and the wait is read from the
// account state, so every view shows the same account.
class AccountAuthViewModel : public QObject
{
    Q_OBJECT

public:
    enum class State { restoring, signedIn, signedOut };
    struct Message
    {
        QString text;
        bool isError = false;
        friend bool operator==(const Message &, const Message &) = default;
    };

    explicit AccountAuthViewModel(const AccountSignIn &signIn, QObject *parent = nullptr);
    // Ends a browser flow this view still waits for.
    ~AccountAuthViewModel() override;

    State state() const;
    // A sign-in or sign-out runs, or a provider's browser flow waits: no new attempt may start.
    bool isBusy() const;
    bool isLoading() const;
    // The provider whose browser flow this view waits for.
    std::optional<ExternalAuthProvider> waitingProvider() const { return m_waitingProvider; }
    QString waitingText() const;
    std::optional<Message> message() const;
    const std::optional<QString> &providerMessage() const { return m_providerMessage; }
    std::optional<ExternalAuthUITestOutcome> testOutcome(ExternalAuthProvider provider) const;
    QString developmentEmail() const;
    QString signedInTitle() const;
    QString signedInEmail() const;
    // "Provider: " and the provider's name; absent when the provider is unknown.
    std::optional<QString> providerLine() const;

    // Google or Apple: the test outcome when one is set, else the provider's browser flow.
    void signInWithProvider(ExternalAuthProvider provider);
    void signInForLocalDevelopment();
    void cancelProviderSignIn();
    void signOut();
    // "Continue" on the signed-in face.
    void continueSignedIn();

Q_SIGNALS:
    // Any value above changed.
    void changed();
    // A sign-in succeeded, or the signed-in user pressed Continue.
    void authSucceeded();

private:
    void beginAttempt();
    void applyTestOutcome(ExternalAuthProvider provider, const ExternalAuthUITestOutcome &outcome);
    void setProviderMessage(std::optional<QString> message);
    void setWaitingProvider(std::optional<ExternalAuthProvider> provider);
    // Publishes a failed provider attempt: the user's cancellation as a quiet message, anything else as an error.
    void reportFailure(ExternalAuthProvider provider, const AuthError &error);
    // The provider's sign-in request, after its browser flow.
    QCoro::Task<std::expected<ExternalAuthSignInRequest, AuthError>> providerRequest(ExternalAuthProvider provider);
    QCoro::Task<> runProviderSignIn(ExternalAuthProvider provider);

    const AccountSignIn &m_signIn;
    std::optional<QString> m_providerMessage;
    std::optional<ExternalAuthProvider> m_waitingProvider;
    // Bumped when a wait is abandoned, so a late provider answer is dropped.
    quint64 m_attempt = 0;
};

} // namespace kavel
