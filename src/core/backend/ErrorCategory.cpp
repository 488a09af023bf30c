/*
 * Backs each error category with one row of a static table holding its raw code, display name,
 * icon name and colour. Every accessor indexes that table by the enum value, and raw-value parsing
 * scans it for an exact match.
 */
#include "core/backend/ErrorCategory.h"

namespace kavel {

namespace {

struct CategoryRow
{
    ErrorCategory::Value value;
    const char16_t *rawValue;
    const char16_t *displayName;
    const char16_t *iconName;
    ErrorCategory::Color color;
};

// Rows must stay in enum order, because rowOf indexes by the value: grammar (1) must sit second.
constexpr CategoryRow rows[] = {
    { ErrorCategory::spelling, u"spelling", u"Spelling", u"textformat.abc", ErrorCategory::Color::red },
    { ErrorCategory::grammar, u"grammar", u"Grammar", u"text.badge.checkmark", ErrorCategory::Color::orange },
    { ErrorCategory::wordChoice, u"wordChoice", u"Word Choice", u"lightbulb", ErrorCategory::Color::blue },
};

const CategoryRow &rowOf(ErrorCategory::Value value)
{
    return rows[value];
}

} // namespace

const QList<ErrorCategory> &ErrorCategory::allCases()
{
    // Built once on first call and returned by reference.
    static const QList<ErrorCategory> cases { spelling, grammar, wordChoice };
    return cases;
}

std::optional<ErrorCategory> ErrorCategory::fromRawValue(const QString &rawValue)
{
    for (const CategoryRow &row : rows) {
        // The comparison is exact and case-sensitive, so "Spelling" finds nothing.
        if (rawValue == QStringView(row.rawValue)) {
            return ErrorCategory(row.value);
        }
    }
    return std::nullopt;
}

QString ErrorCategory::rawValue() const
{
    return QString::fromUtf16(rowOf(m_value).rawValue);
}

QString ErrorCategory::displayName() const
{
    return QString::fromUtf16(rowOf(m_value).displayName);
}

QString ErrorCategory::iconName() const
{
    return QString::fromUtf16(rowOf(m_value).iconName);
}

ErrorCategory::Color ErrorCategory::color() const
{
    return rowOf(m_value).color;
}

} // namespace kavel
