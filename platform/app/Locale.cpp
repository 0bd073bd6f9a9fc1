/*
 * Derives the clock's time text and grouped numbers from a locale.
 */
#include "platform/app/Locale.h"

namespace dz {

QString LongTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop the time zone fields ("t", "tt", ...) outside quoted literal text.
    QString result;
    // A doubled quote flips this twice and so leaves the state as it was.
    bool quoted = false;
    for (QChar c : format) {
        if (c == '\'')
            quoted = !quoted;
        if (!quoted && c == 't')
            continue;
        result += c;
    }
    // Removes the space a dropped zone leaves behind: "HH:mm:ss t" ends as "HH:mm:ss".
    return result.simplified();
}

QString FormatLongTime(const QTime& time) {
    static const QLocale locale = QLocale::system();
    static const QString format = LongTimeFormat(locale);
    return locale.toString(time, format);
}

QString ThousandSeparator(const QLocale& locale) { return locale.groupSeparator(); }

QString FormatThousands(uint64_t value, const QLocale& locale) {
    const QString digits = QString::number(value);
    const QString separator = locale.groupSeparator();
    QString result;
    for (int i = 0; i < digits.size(); ++i) {
        // A separator goes where the digits left are a multiple of three: 1234567 gets one at i =
        // 1 and i = 4.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += separator;
        result += digits[i];
    }
    return result;
}

} // namespace dz
