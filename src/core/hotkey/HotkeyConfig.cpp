/*
 * Writes a shortcut as a two-member JSON object and reads it back, checking each member's
 * presence, integer type and width before building the config; keyCode is checked first, so its
 * error wins.
 */
#include "core/hotkey/HotkeyConfig.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace kavel {

namespace {

// An unsigned member within max; nlohmann keeps integers exact and reads anything wider as a float.
std::expected<quint64, QString> unsignedMember(const nlohmann::json &object, const char *name, quint64 max)
{
    const auto it = object.find(name);
    if (it == object.end()) {
        return std::unexpected(QStringLiteral("missing member %1").arg(QLatin1String(name)));
    }
    // Example: keyCode 70000 fails against the quint16 limit of 65535; -1 fails by sign, and 2.0
    // fails because floats take neither branch.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value <= max) {
            return value;
        }
    } else if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        const auto value = static_cast<std::uint64_t>(it->get<std::int64_t>());
        if (value <= max) {
            return value;
        }
    }
    return std::unexpected(QStringLiteral("member %1 is not an integer in range").arg(QLatin1String(name)));
}

} // namespace

QByteArray HotkeyConfig::toJson() const
{
    // nlohmann::json keeps members sorted by name, so keyCode is written first; dump gives compact
    // text.
    const nlohmann::json object { { "keyCode", keyCode }, { "modifierFlagsRawValue", modifierFlagsRawValue } };
    return QByteArray::fromStdString(object.dump());
}

std::expected<HotkeyConfig, QString> HotkeyConfig::fromJson(const QByteArray &json)
{
    // Parsed without exceptions; malformed input comes back discarded and is reported together
    // with non-objects.
    const nlohmann::json object = nlohmann::json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        return std::unexpected(QStringLiteral("not a JSON object"));
    }
    const auto keyCode = unsignedMember(object, "keyCode", std::numeric_limits<quint16>::max());
    if (!keyCode) {
        return std::unexpected(keyCode.error());
    }
    const auto flags = unsignedMember(object, "modifierFlagsRawValue", std::numeric_limits<quint64>::max());
    if (!flags) {
        return std::unexpected(flags.error());
    }
    return HotkeyConfig { static_cast<quint16>(*keyCode), *flags };
}

} // namespace kavel
