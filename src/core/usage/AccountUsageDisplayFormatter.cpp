/*
 * Formats usage amounts and times with ICU for a Qt locale. Money goes from integer micros to an
 * exact decimal string and then to ICU's currency formatter, so no value passes through floating
 * point. Dates go through an ICU formatter with a medium date and a short time. Each function
 * falls back to a fixed string or a Qt-formatted string when ICU fails.
 */
#include "core/usage/AccountUsageDisplayFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/numberformatter.h>

#include <cstdio>
#include <memory>

namespace kavel::AccountUsageDisplayFormatter {

namespace {

icu::Locale icuLocale(const QLocale &locale)
{
    // QLocale::name() gives a form such as "en_US", which ICU reads as a locale id.
    return icu::Locale(locale.name().toLatin1().constData());
}

QString toQString(const icu::UnicodeString &text)
{
    return QString::fromUtf16(text.getBuffer(), text.length());
}

// Micros as an exact decimal ("-2.500000"), so no amount loses digits through a double.
std::string decimalDollars(qint64 micros)
{
    const bool negative = micros < 0;
    // Negating in unsigned arithmetic keeps the most negative qint64 valid. For example, -2500000
    // becomes magnitude 2500000 and prints as "-2.500000".
    const quint64 magnitude = negative ? quint64(0) - quint64(micros) : quint64(micros);
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%06llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 1'000'000),
                  static_cast<unsigned long long>(magnitude % 1'000'000));
    return text;
}

} // namespace

QString currencyString(qint64 micros, const QLocale &locale)
{
    // One status is threaded through every ICU call below. Once it fails, later ICU calls return
    // without doing any work, and the check afterwards sees the failure.
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit dollars(u"USD", status);
    const std::string amount = decimalDollars(micros);
    const icu::number::FormattedNumber formatted = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                                                       .unit(dollars)
                                                       .precision(icu::number::Precision::fixedFraction(2))
                                                       .formatDecimal(icu::StringPiece(amount), status);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status) || text.isEmpty()) {
        return QStringLiteral("$0.00");
    }
    return toQString(text);
}

QString dateTimeString(const QDateTime &date, const QLocale &locale)
{
    const std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale(locale)));
    if (!formatter) {
        return locale.toString(date, QLocale::ShortFormat);
    }
    icu::UnicodeString text;
    formatter->format(UDate(date.toMSecsSinceEpoch()), text);
    return toQString(text);
}

} // namespace kavel::AccountUsageDisplayFormatter
