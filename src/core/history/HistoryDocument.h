#pragma once

#include "core/history/Translation.h"

#include <QByteArray>
#include <QList>

#include <nlohmann/json.hpp>

#include <optional>

namespace kavel {

// The stored history as a list of records: those this version can read, and the others as they
// were stored (a language or category added by a newer version, a damaged record), so that
// writing the document back never loses one.
struct HistoryDocument
{
    QList<Translation> records;
    QList<nlohmann::ordered_json> unreadableRecords;

    // Absent when the document is not a JSON array.
    static std::optional<HistoryDocument> decode(const QByteArray &document);
    // The readable records in their order, then the unreadable ones unchanged.
    QByteArray encode() const;
};

} // namespace kavel
