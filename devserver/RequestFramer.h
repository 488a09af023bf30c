#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kavel::devserver {

// Follows the request boundaries of one connection's byte stream, so a body that is too large is
// refused from its head (Content-Length) or its chunk sizes before the body is read, and a request
// that is still incomplete can be told from a connection at rest.
class RequestFramer
{
public:
    enum class Verdict { ok, bodyTooLarge, headTooLarge, malformed };

    static constexpr qsizetype maxHeadBytes = 64 * 1024;

    explicit RequestFramer(qint64 maxBodyBytes);

    // Takes the next bytes of the stream; once not ok, the verdict stays.
    Verdict feed(QByteArrayView bytes);
    Verdict verdict() const { return m_verdict; }
    // No request is partly received.
    bool atBoundary() const { return m_state == State::head && m_line.isEmpty(); }
    // Requests received in full so far.
    qint64 completed() const { return m_completed; }

private:
    enum class State { head, body, chunkSize, chunkData, chunkEnd, trailers };

    qsizetype takeHead(QByteArrayView bytes);
    qsizetype takeLine(QByteArrayView bytes, qsizetype limit);
    void headComplete();
    void chunkSizeComplete();
    void requestComplete();
    void fail(Verdict verdict) { m_verdict = verdict; }

    qint64 m_maxBodyBytes;
    Verdict m_verdict = Verdict::ok;
    State m_state = State::head;
    // The head, a chunk-size line or a trailer line received so far.
    QByteArray m_line;
    qint64 m_remaining = 0;
    qint64 m_chunkedTotal = 0;
    qsizetype m_trailerBytes = 0;
    qint64 m_completed = 0;
};

} // namespace kavel::devserver
