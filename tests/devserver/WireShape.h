#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <initializer_list>
#include <utility>

namespace kavel::testing {

// Checks a body against the member names and JSON types the client decodes strictly.
enum class Wire { string, integer, number, boolean, object, array, date };

// Empty when every listed member is present with its type; otherwise the first problem.
QString wireProblem(const nlohmann::json &value, std::initializer_list<std::pair<const char *, Wire>> members);
QString userProblem(const nlohmann::json &user);
QString usageProblem(const nlohmann::json &usage);

} // namespace kavel::testing

namespace kavel::testing {

// Comparable forms of JSON values for QCOMPARE.
inline QString text(const nlohmann::json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

inline qint64 integer(const nlohmann::json &value)
{
    return value.is_number_integer() ? value.get<qint64>() : -1;
}

} // namespace kavel::testing
