#pragma once
// The user's locale as the run time saw it: the long time format of the clock and the
// thousands separator of the memory figure.

#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>

namespace dz {

// The locale's long time format as a QTime format: hours (with a leading zero only where the
// locale writes one), minutes, seconds, the AM/PM marker where the locale uses the 12-hour
// clock; never a time zone.
QString LongTimeFormat(const QLocale& locale);

// Formats time with the long time format of the system locale, taken once, when first used.
QString FormatLongTime(const QTime& time);

// The locale's thousands separator (the system locale when none is given).
QString ThousandSeparator(const QLocale& locale = QLocale::system());

// The number with its digits grouped in thousands ("524,288"); 0 is "0".
QString FormatThousands(uint64_t value, const QLocale& locale = QLocale::system());

} // namespace dz
