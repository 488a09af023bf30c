#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

namespace kavel {

struct GoogleCredential
{
    QString idToken;
    std::optional<QString> email;
    std::optional<QString> fullName;
};

struct ProviderSignInFailure
{
    enum class Kind { cancelled, unavailable, failed };
    Kind kind = Kind::failed;
    QString description;
};

// Presents Google's sign-in and completes once.
class GoogleSignInProvider
{
public:
    virtual ~GoogleSignInProvider() = default;

    virtual QCoro::Task<std::expected<GoogleCredential, ProviderSignInFailure>> signIn(QString clientId) = 0;
    // Takes a callback URL meant for the flow in progress; false when it is not one.
    virtual bool handle(const QUrl &url) = 0;
    // Ends a flow still waiting for the browser as cancelled; nothing when none waits.
    virtual void cancel() = 0;
};

} // namespace kavel
