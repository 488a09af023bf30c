#include "core/history/HistoryDocument.h"
#include "core/history/Translation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray document
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)kavel::Translation::decodeList(document);
    // The store reads record by record and writes back what it could not read.
    if (const auto parsed = kavel::HistoryDocument::decode(document)) {
        (void)parsed->encode();
    }
    return 0;
}
