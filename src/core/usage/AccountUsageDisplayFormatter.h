#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace kavel {

// Money and dates of the usage display, formatted by ICU for a locale.
namespace AccountUsageDisplayFormatter {

// The amount in US dollars with exactly two decimals in the locale's currency form; "$0.00" if ICU fails.
QString currencyString(qint64 micros, const QLocale &locale);
// Medium date and short time in the locale, in the process's time zone.
QString dateTimeString(const QDateTime &date, const QLocale &locale);

} // namespace AccountUsageDisplayFormatter

} // namespace kavel
