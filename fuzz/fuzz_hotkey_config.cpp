/*
 * Feeds raw fuzzer bytes as a JSON document to the hotkey configuration reader and discards the
 * result.
 */
#include "core/hotkey/HotkeyConfig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray json = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)kavel::HotkeyConfig::fromJson(json);
    return 0;
}
