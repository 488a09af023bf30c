#pragma once

#include "core/ports/GoogleSignInProvider.h"
#include "core/ports/Scheduler.h"

#include <QObject>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace kavel {

class Workspace;

// One sign-in round trip through the system browser: open the provider's page, then wait for the
// browser to send the user back to a callback URL (scheme:/path?state=...) that reaches this
// process through handle(). Only a callback carrying the flow's state is taken.
class BrowserRedirect : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { callback, timedOut, superseded, browserUnavailable };
    struct Result
    {
        Outcome outcome = Outcome::timedOut;
        QUrl url;
    };
    using Callback = std::expected<QUrlQuery, ProviderSignInFailure>;

    BrowserRedirect(Workspace &workspace, Scheduler &scheduler, QString scheme, QString path,
                    QObject *parent = nullptr);
    ~BrowserRedirect() override;

    // The callback URL the provider is to send the browser to.
    QUrl callbackUrl() const;
    // Opens the page and waits for the callback with this state; a newer flow supersedes this one.
    QCoro::Task<Result> run(QUrl page, QString state, std::chrono::milliseconds timeout);
    // The same, as a sign-in sees it: the callback's query, or cancelled when the browser never
    // came back (with cancelledMessage), or unavailable when no browser opened.
    QCoro::Task<Callback> callback(QUrl page, QString state, std::chrono::milliseconds timeout,
                                   QString cancelledMessage);
    // Takes a callback for the waiting flow; false when the URL is not one.
    bool handle(const QUrl &url);
    // Ends the waiting flow as the user abandoning it.
    void cancel();

    static std::unexpected<ProviderSignInFailure> failure(ProviderSignInFailure::Kind kind, const QString &description)
    {
        return std::unexpected(ProviderSignInFailure { kind, description });
    }
    // Random text safe in URLs (base64url of cryptographically random bytes).
    static QString randomToken(int bytes);

    struct Flow;

private:
    Workspace &m_workspace;
    Scheduler &m_scheduler;
    QString m_scheme;
    QString m_path;
    std::shared_ptr<Flow> m_flow;
};

} // namespace kavel
