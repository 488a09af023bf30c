/*
 * Validates JSON bodies against the member names and types the client decodes. wireProblem walks
 * the listed members in order and returns a message for the first one that is missing or mistyped,
 * or an empty string when all match; members not listed are ignored. userProblem and usageProblem
 * give the required members for the user and usage objects.
 */
#include "WireShape.h"

#include <QDateTime>

namespace kavel::testing {

namespace {

bool hasType(const nlohmann::json &value, Wire type)
{
    // Wire::number accepts integers as well as floating values, while Wire::integer accepts
    // integers only.
    switch (type) {
    case Wire::string:
        return value.is_string();
    case Wire::integer:
        return value.is_number_integer();
    case Wire::number:
        return value.is_number();
    case Wire::boolean:
        return value.is_boolean();
    case Wire::object:
        return value.is_object();
    case Wire::array:
        return value.is_array();
    // A date must be a string with a "T" that parses as ISO with optional milliseconds, and must
    // end in "Z" or carry a "+" offset. So "2026-03-01T10:00:00Z" passes, while "2026-03-01" and
    // an offset written with "-" do not.
    case Wire::date: {
        if (!value.is_string()) {
            return false;
        }
        const QString text = QString::fromStdString(value.get<std::string>());
        return text.contains(u'T') && QDateTime::fromString(text, Qt::ISODateWithMs).isValid()
            && (text.endsWith(u'Z') || text.contains(u'+'));
    }
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

} // namespace

QString wireProblem(const nlohmann::json &value, std::initializer_list<std::pair<const char *, Wire>> members)
{
    // A non-object fails before any member is looked at.
    if (!value.is_object()) {
        return QStringLiteral("not an object");
    }
    for (const auto &[key, type] : members) {
        if (!value.contains(key)) {
            return QStringLiteral("missing ") + QLatin1StringView(key);
        }
        if (!hasType(value[key], type)) {
            return QStringLiteral("wrong type of ") + QLatin1StringView(key);
        }
    }
    return {};
}

QString userProblem(const nlohmann::json &user)
{
    return wireProblem(user,
                       { { "id", Wire::string },
                         { "email", Wire::string },
                         { "username", Wire::string },
                         { "created_at", Wire::date } });
}

QString usageProblem(const nlohmann::json &usage)
{
    QString problem = wireProblem(usage,
                                  { { "window_days", Wire::integer },
                                    { "monthly_allowance_usd_micros", Wire::integer },
                                    { "used_usd_micros", Wire::integer },
                                    { "remaining_usd_micros", Wire::integer },
                                    { "percent_consumed", Wire::number },
                                    { "is_hard_blocked", Wire::boolean } });
    // next_available_at is optional and is checked only when present and after the required
    // members pass. A null value there counts as present and fails as not a date.
    if (problem.isEmpty() && usage.contains("next_available_at")) {
        problem = wireProblem(usage, { { "next_available_at", Wire::date } });
    }
    return problem;
}

} // namespace kavel::testing
