/*
 * Runs one browser sign-in round trip as a coroutine. run() opens the page through the workspace,
 * arms a scheduler time-out and suspends on a Flow until something finishes it. The Flow is shared
 * by m_flow, the awaiting coroutine and the timer lambda, and only its first finish() counts, so a
 * late timer or callback after another ending does nothing. handle(), cancel(), a newer run() or
 * the time-out each end the waiting flow, and callback() turns the outcome into a sign-in result.
 */
#include "platform/linux/BrowserRedirect.h"

#include "core/ports/Workspace.h"

#include <QRandomGenerator>
#include <QUrlQuery>

#include <coroutine>

namespace kavel {

struct BrowserRedirect::Flow
{
    QString state;
    Result result;
    bool finished = false;
    // Set only while run() is suspended; an empty handle means nobody awaits yet, and the outcome
    // is then read by await_ready instead.
    std::coroutine_handle<> waiter;
    TimerId timer = 0;

    void finish(Outcome outcome, QUrl url = {})
    {
        if (finished) {
            return;
        }
        finished = true;
        result = { outcome, std::move(url) };
        if (waiter) {
            // The handle is cleared before resuming, so the coroutine is resumed at most once even
            // if finish() were reached again from inside it.
            std::exchange(waiter, {}).resume();
        }
    }
};

namespace {

struct CallbackAwaiter
{
    std::shared_ptr<BrowserRedirect::Flow> flow;

    // True when finish() already ran before the co_await, as when no browser opened, so the
    // coroutine continues without suspending and no waiter is stored.
    bool await_ready() const noexcept { return flow->finished; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { flow->waiter = handle; }
    BrowserRedirect::Result await_resume() const noexcept { return flow->result; }
};

} // namespace

BrowserRedirect::BrowserRedirect(Workspace &workspace, Scheduler &scheduler, QString scheme, QString path,
                                 QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_scheduler(scheduler)
    , m_scheme(std::move(scheme))
    , m_path(std::move(path))
{ }

BrowserRedirect::~BrowserRedirect()
{
    // Stops a pending time-out; the Flow itself lives on while the coroutine or the timer lambda
    // still holds it.
    if (m_flow) {
        m_scheduler.cancel(m_flow->timer);
    }
}

QUrl BrowserRedirect::callbackUrl() const
{
    QUrl url;
    url.setScheme(m_scheme);
    url.setPath(m_path);
    return url;
}

QCoro::Task<BrowserRedirect::Result> BrowserRedirect::run(QUrl page, QString state, std::chrono::milliseconds timeout)
{
    // An earlier flow is ended as superseded before m_flow is replaced, which resumes its awaiting
    // coroutine.
    if (m_flow) {
        m_scheduler.cancel(m_flow->timer);
        m_flow->finish(Outcome::superseded);
    }
    auto flow = std::make_shared<Flow>();
    flow->state = state;
    m_flow = flow;
    // No browser: the flow finishes at once and no timer is armed.
    if (!m_workspace.openUrl(page)) {
        flow->finish(Outcome::browserUnavailable);
    } else {
        // The lambda holds the flow by shared_ptr, so it stays valid after m_flow moves on to a
        // newer flow.
        flow->timer = m_scheduler.after(timeout, this, [flow] { flow->finish(Outcome::timedOut); });
    }
    const Result result = co_await CallbackAwaiter { flow };
    co_return result;
}

QCoro::Task<BrowserRedirect::Callback>
BrowserRedirect::callback(QUrl page, QString state, std::chrono::milliseconds timeout, QString cancelledMessage)
{
    const Result result = co_await run(std::move(page), std::move(state), timeout);
    switch (result.outcome) {
    case Outcome::browserUnavailable:
        co_return failure(ProviderSignInFailure::Kind::unavailable, QStringLiteral("No web browser could be opened."));
    case Outcome::timedOut:
    case Outcome::superseded:
        co_return failure(ProviderSignInFailure::Kind::cancelled, cancelledMessage);
    case Outcome::callback:
        break;
    }
    // Only a callback outcome reaches here; its URL's query becomes the expected value.
    co_return QUrlQuery(result.url);
}

bool BrowserRedirect::handle(const QUrl &url)
{
    // Rejected when nothing waits, the flow already ended, the scheme differs (ignoring case), the
    // path differs exactly or the state differs; so a second callback after a success returns
    // false.
    if (!m_flow || m_flow->finished || url.scheme().compare(m_scheme, Qt::CaseInsensitive) != 0 || url.path() != m_path
        || QUrlQuery(url).queryItemValue(QStringLiteral("state")) != m_flow->state) {
        return false;
    }
    m_scheduler.cancel(m_flow->timer);
    m_flow->finish(Outcome::callback, url);
    return true;
}

void BrowserRedirect::cancel()
{
    if (!m_flow || m_flow->finished) {
        return;
    }
    m_scheduler.cancel(m_flow->timer);
    m_flow->finish(Outcome::superseded);
}

QString BrowserRedirect::randomToken(int bytes)
{
    // Rounds up to whole 32-bit words: bytes = 10 gives 3 words (12 bytes), of which the first 10
    // are used.
    QList<quint32> words((bytes + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray random(reinterpret_cast<const char *>(words.constData()), bytes);
    // Base64url without padding: 16 bytes give 22 characters.
    return QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace kavel
