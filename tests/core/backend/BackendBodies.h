/*
 * Canned JSON bodies that backend client tests feed to fake transports. usageJson gives either a
 * partly used 30-day window or a fully used, hard-blocked one that carries next_available_at. The
 * account, translation and quota bodies each place that usage object under a "usage" member. The
 * raw string pieces are concatenated, so every closing brace must be appended by hand.
 */
#pragma once

#include <QByteArray>
#include <QString>

namespace kavel::testing {

// Typical backend bodies shared by the client tests.
inline QByteArray usageJson(bool blocked = false)
{
    return blocked ? QByteArrayLiteral(R"({"window_days":30,"monthly_allowance_usd_micros":5000000,)"
                                       R"("used_usd_micros":5000000,"remaining_usd_micros":0,"percent_consumed":100,)"
                                       R"("is_hard_blocked":true,"next_available_at":"2025-03-01T10:15:30Z"})")
                   : QByteArrayLiteral(R"({"window_days":30,"monthly_allowance_usd_micros":5000000,)"
                                       R"("used_usd_micros":1200000,"remaining_usd_micros":3800000,)"
                                       R"("percent_consumed":24,"is_hard_blocked":false})");
}

inline QByteArray accountUsageBody()
{
    // The user object is followed by the usage object, and the final '}' closes the outer object.
    return QByteArrayLiteral(R"({"user":{"id":"u1","email":"a@example.org","username":"ann",)"
                             R"("created_at":"2025-03-04T05:06:07Z"},"usage":)")
        + usageJson() + '}';
}

inline QByteArray translationBody()
{
    return QByteArrayLiteral(R"({"translation":{"text":"hus","detected_source_language":"EN"},"usage":)") + usageJson()
        + QByteArrayLiteral(R"(,"billing":{"metering_source":"tokens","charged_usd_micros":1200}})");
}

inline QByteArray quotaBody()
{
    // The blocked usage is what lets a 403 with this body decode as quotaExceeded instead of a
    // plain network error.
    return QByteArrayLiteral(R"({"error":"quota_exceeded","message":"Budget used up","usage":)") + usageJson(true)
        + '}';
}

} // namespace kavel::testing
