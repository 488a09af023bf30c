#include "core/history/HistoryDocument.h"

namespace kavel {

std::optional<HistoryDocument> HistoryDocument::decode(const QByteArray &document)
{
    // Ordered, so a record kept unread is written back with its members as they came.
    const nlohmann::ordered_json array
        = nlohmann::ordered_json::parse(document.constBegin(), document.constEnd(), nullptr, false);
    if (array.is_discarded() || !array.is_array()) {
        return std::nullopt;
    }
    HistoryDocument decoded;
    decoded.records.reserve(static_cast<qsizetype>(array.size()));
    for (const nlohmann::ordered_json &object : array) {
        if (auto record = Translation::fromJson(nlohmann::json(object))) {
            decoded.records.append(std::move(*record));
        } else {
            decoded.unreadableRecords.append(object);
        }
    }
    return decoded;
}

QByteArray HistoryDocument::encode() const
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Translation &record : records) {
        array.push_back(record.toJson());
    }
    for (const nlohmann::ordered_json &record : unreadableRecords) {
        array.push_back(record);
    }
    // Replace rather than throw should a text hold something that is not UTF-8.
    return QByteArray::fromStdString(array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace kavel
