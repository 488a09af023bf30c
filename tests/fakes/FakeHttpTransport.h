#pragma once

#include "core/ports/HttpTransport.h"
#include "core/ports/Scheduler.h"

#include <QList>

#include <functional>

namespace kavel::testing {

// Answers requests from a queue (or a responder function) and records every request.
// A reply may wait on a Scheduler first, so a test can hold it and advance the fake clock.
class FakeHttpTransport : public HttpTransport
{
public:
    using Result = std::expected<HttpResponse, TransportError>;

    struct Reply
    {
        Result result;
        std::chrono::milliseconds delay { 0 };
    };

    explicit FakeHttpTransport(Scheduler *scheduler = nullptr)
        : m_scheduler(scheduler)
    { }

    // Queues an HTTP answer.
    void respond(int status, const QByteArray &body, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        replies.append(Reply { HttpResponse { status, { { "Content-Type", "application/json" } }, body }, delay });
    }
    // Queues a transport failure.
    void fail(TransportError::Kind kind, const QString &description = QStringLiteral("simulated failure"))
    {
        replies.append(Reply { std::unexpected(TransportError { kind, description }), std::chrono::milliseconds(0) });
    }

    QCoro::Task<Result> send(HttpRequest request) override
    {
        requests.append(request);
        Reply reply = responder ? responder(request)
            : replies.isEmpty() ? Reply { std::unexpected(TransportError { TransportError::Kind::other,
                                                                           QStringLiteral("no reply queued") }),
                                          std::chrono::milliseconds(0) }
                                : replies.takeFirst();
        if (reply.delay.count() > 0 && m_scheduler) {
            co_await m_scheduler->sleep(reply.delay);
        }
        co_return reply.result;
    }

    QList<Reply> replies;
    std::function<Reply(const HttpRequest &)> responder;
    QList<HttpRequest> requests;

private:
    Scheduler *m_scheduler;
};

} // namespace kavel::testing
