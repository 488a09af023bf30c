#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kavel {

// The kind of a local spelling correction.
class ErrorCategory
{
public:
    enum Value { spelling, grammar, wordChoice };
    enum class Color { red, orange, blue };

    constexpr ErrorCategory(Value value) noexcept // NOLINT(google-explicit-constructor): a case reads as a value
        : m_value(value)
    { }

    static const QList<ErrorCategory> &allCases();
    static std::optional<ErrorCategory> fromRawValue(const QString &rawValue);

    constexpr Value value() const noexcept { return m_value; }
    QString rawValue() const;
    QString displayName() const;
    // A symbol name from the original icon set; views map it to their own icons.
    QString iconName() const;
    Color color() const;

    friend constexpr bool operator==(ErrorCategory, ErrorCategory) = default;

private:
    Value m_value;
};

} // namespace kavel
