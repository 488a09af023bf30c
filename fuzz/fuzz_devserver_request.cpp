#include "devserver/JsonBody.h"
#include "devserver/LanguageTable.h"
#include "devserver/RequestFramer.h"

#include <cstddef>
#include <cstdint>

using namespace kavel::devserver;

// The first byte picks where the stream is split, as the network might; the framer must reach the
// same verdict either way. A complete first request's body then goes through the body readers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QByteArrayView stream(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    const qsizetype split = std::min<qsizetype>(data[0], stream.size());
    RequestFramer whole(4096);
    RequestFramer pieces(4096);
    whole.feed(stream);
    pieces.feed(stream.first(split));
    pieces.feed(stream.sliced(split));
    if (whole.verdict() != pieces.verdict() || whole.completed() != pieces.completed()
        || whole.atBoundary() != pieces.atBoundary()) {
        __builtin_trap();
    }

    const qsizetype headEnd = stream.indexOf("\r\n\r\n");
    const QByteArray body = stream.sliced(headEnd < 0 ? 0 : headEnd + 4).toByteArray();
    const auto object = JsonBody::parseObject(body);
    if (!object) {
        return 0;
    }
    JsonBody::Reader reader(*object);
    const QString text = reader.requiredString("text");
    (void)reader.optionalString("context");
    (void)reader.optionalBool("drop");
    (void)reader.optionalInteger("times", 1, 1'000'000);
    (void)reader.optionalNumber("advance_seconds", 3.2e9);
    (void)LanguageTable::byCode(text);
    (void)LanguageTable::byName(text);
    (void)JsonBody::parseDateTime(text);
    return 0;
}
