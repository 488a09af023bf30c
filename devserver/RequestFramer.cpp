/*
 * Tracks where each HTTP/1.1 request ends in a connection's byte stream without keeping bodies.
 * feed() runs a state machine from the head to either a Content-Length body or chunk-size lines,
 * chunk data, the CRLF after each chunk and trailers, then back to the head. Only the head and the
 * current chunk-size or trailer line are buffered in m_line; body bytes are counted down in
 * m_remaining and dropped. The first failure freezes the verdict, and later bytes are ignored.
 */
#include "devserver/RequestFramer.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <optional>

namespace kavel::devserver {

namespace {

// Longest chunk-size line, extensions and line end included, before the stream counts as
// malformed.
constexpr qsizetype maxChunkLineBytes = 1024;

// A non-negative decimal or hexadecimal count; nothing when malformed or beyond 64 bits.
std::optional<qint64> parseCount(QByteArrayView digits, int base)
{
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        // Stops before value * base + digit would pass qint64's maximum and returns that maximum,
        // which the body limits then refuse as too large.
        if (value > (std::numeric_limits<qint64>::max() - digit) / base) {
            return std::numeric_limits<qint64>::max();
        }
        value = value * base + digit;
    }
    return value;
}

} // namespace

RequestFramer::RequestFramer(qint64 maxBodyBytes)
    : m_maxBodyBytes(maxBodyBytes)
{ }

RequestFramer::Verdict RequestFramer::feed(QByteArrayView bytes)
{
    // Each pass hands the unconsumed rest to whatever state the consumed bytes left behind, so one
    // call may complete several pipelined requests.
    while (m_verdict == Verdict::ok && !bytes.isEmpty()) {
        qsizetype used = 0;
        switch (m_state) {
        case State::head:
            used = takeHead(bytes);
            break;
        case State::body:
        case State::chunkData:
            used = static_cast<qsizetype>(std::min<qint64>(m_remaining, bytes.size()));
            m_remaining -= used;
            if (m_remaining == 0) {
                if (m_state == State::body) {
                    requestComplete();
                } else {
                    m_state = State::chunkEnd;
                }
            }
            break;
        case State::chunkSize:
            used = takeLine(bytes, maxChunkLineBytes);
            break;
        case State::chunkEnd:
            // The CRLF after a chunk's data.
            used = 1;
            // Any run of CR bytes is accepted before the LF; any other byte makes the stream
            // malformed.
            if (bytes.front() == '\n') {
                m_state = State::chunkSize;
            } else if (bytes.front() != '\r') {
                fail(Verdict::malformed);
            }
            break;
        case State::trailers:
            used = takeLine(bytes, maxHeadBytes - m_trailerBytes);
            break;
        }
        bytes = bytes.sliced(used);
    }
    return m_verdict;
}

qsizetype RequestFramer::takeHead(QByteArrayView bytes)
{
    qsizetype skipped = 0;
    // Empty lines between requests are tolerated.
    while (m_line.isEmpty() && skipped < bytes.size() && (bytes[skipped] == '\r' || bytes[skipped] == '\n')) {
        ++skipped;
    }
    bytes = bytes.sliced(skipped);
    // Restarting the search two bytes back finds a terminator split across feeds, as when one feed
    // ends with "\n\r" and the next begins with "\n".
    const qsizetype searchFrom = std::max<qsizetype>(0, m_line.size() - 2);
    const qsizetype room = maxHeadBytes - m_line.size();
    // One byte past the limit is taken so a head that is too long can be told from one exactly
    // maxHeadBytes long.
    const qsizetype appended = std::min(bytes.size(), room + 1);
    m_line.append(bytes.first(appended));
    // The head ends at its first empty line; bare LF line ends are accepted as the parser does.
    const qsizetype crlf = m_line.indexOf("\n\r\n", searchFrom);
    const qsizetype lf = m_line.indexOf("\n\n", searchFrom);
    const qsizetype end = crlf < 0 ? lf : lf < 0 ? crlf : std::min(crlf, lf);
    if (end < 0) {
        if (m_line.size() > maxHeadBytes) {
            fail(Verdict::headTooLarge);
        }
        return skipped + appended;
    }
    // Bytes after the terminator are handed back: with 100 bytes appended to an empty buffer and
    // the head ending 30 bytes in, 30 are reported used and 70 go to the next state.
    const qsizetype headSize = end + (end == crlf ? 3 : 2);
    const qsizetype usedNow = appended - (m_line.size() - headSize);
    m_line.truncate(headSize);
    headComplete();
    return skipped + usedNow;
}

void RequestFramer::headComplete()
{
    const QList<QByteArray> lines = m_line.split('\n');
    m_line.clear();
    std::optional<qint64> contentLength;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.first(colon).trimmed().toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed();
        if (name == "content-length") {
            const auto length = parseCount(value, 10);
            // A repeated Content-Length is accepted only when it carries the same value.
            if (!length || (contentLength && *contentLength != *length)) {
                fail(Verdict::malformed);
                return;
            }
            contentLength = length;
        } else if (name == "transfer-encoding") {
            // Only the final coding counts, and a later Transfer-Encoding header overrides an
            // earlier one: "gzip, chunked" is chunked, "chunked, gzip" is not.
            chunked = value.toLower().split(',').last().trimmed() == "chunked";
        }
    }
    if (chunked && contentLength) {
        // Two framings of one body are how requests get smuggled past a proxy.
        fail(Verdict::malformed);
        return;
    }
    if (chunked) {
        m_chunkedTotal = 0;
        m_state = State::chunkSize;
    } else if (contentLength.value_or(0) > m_maxBodyBytes) {
        fail(Verdict::bodyTooLarge);
    } else if (contentLength.value_or(0) > 0) {
        m_remaining = *contentLength;
        m_state = State::body;
    } else {
        // No length and no chunking means a bodyless request, which ends with its head.
        requestComplete();
    }
}

qsizetype RequestFramer::takeLine(QByteArrayView bytes, qsizetype limit)
{
    const qsizetype newline = bytes.indexOf('\n');
    const qsizetype used = newline < 0 ? bytes.size() : newline + 1;
    m_line.append(bytes.first(used));
    // For trailers the limit is what remains of maxHeadBytes, so all trailer lines together stay
    // within the head's size.
    if (m_line.size() > limit) {
        fail(m_state == State::trailers ? Verdict::headTooLarge : Verdict::malformed);
        return used;
    }
    if (newline < 0) {
        return used;
    }
    if (m_state == State::chunkSize) {
        chunkSizeComplete();
    } else {
        // An empty line, CRLF or bare LF, ends the trailers and the request.
        m_trailerBytes += m_line.size();
        const bool last = m_line.trimmed().isEmpty();
        m_line.clear();
        if (last) {
            requestComplete();
        }
    }
    return used;
}

void RequestFramer::chunkSizeComplete()
{
    QByteArrayView digits = QByteArrayView(m_line).trimmed();
    if (const qsizetype extension = digits.indexOf(';'); extension >= 0) {
        digits = digits.first(extension).trimmed();
    }
    const auto size = parseCount(digits, 16);
    m_line.clear();
    if (!size) {
        fail(Verdict::malformed);
        return;
    }
    // Subtracting instead of adding keeps the check from overflowing: with a 4096 limit and 4000
    // bytes so far, a chunk of 0x100 (256) exceeds the 96 left and fails.
    if (*size > m_maxBodyBytes - m_chunkedTotal) {
        fail(Verdict::bodyTooLarge);
        return;
    }
    m_chunkedTotal += *size;
    // The zero-size chunk ends the data, and the trailer count restarts for this request.
    if (*size == 0) {
        m_trailerBytes = 0;
        m_state = State::trailers;
    } else {
        m_remaining = *size;
        m_state = State::chunkData;
    }
}

void RequestFramer::requestComplete()
{
    ++m_completed;
    // The head state with an empty buffer is exactly what atBoundary() reports as a connection at
    // rest.
    m_state = State::head;
    m_line.clear();
}

} // namespace kavel::devserver
