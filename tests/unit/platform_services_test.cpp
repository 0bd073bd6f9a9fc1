/*
 * Feeds memory reports and locales to the parsing and formatting functions and compares the
 * results with fixed values; apart from one reading of the running system, the inputs are
 * literals.
 */
#include "platform/app/Locale.h"
#include "platform/app/MemoryStatus.h"

#include <gtest/gtest.h>

using namespace dz;

TEST(MemoryStatus, ReadsTotalAndLoadFromMeminfo) {
    const std::string big = "MemTotal:       67108864 kB\nMemFree:         1000 kB\n"
                            "MemAvailable:   16777216 kB\nBuffers: 5 kB\n";
    TMemoryStatus status = ParseMemInfo(big);
    EXPECT_EQ(status.TotalPhys, 68719476736ull) << "64 GiB, not clamped to 32 bits";
    // 16777216 of 67108864 kB are available, which is 25 percent, so the load is 75.
    EXPECT_EQ(status.MemoryLoad, 75);

    // Without MemAvailable: free + buffers + cached.
    status = ParseMemInfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 50 kB\n");
    EXPECT_EQ(status.TotalPhys, 1024000u);
    // 100 + 50 + 50 = 200 kB of 1000 count as available, which leaves a load of 80 percent.
    EXPECT_EQ(status.MemoryLoad, 80);

    // An empty report gives a total of zero instead of failing, so a caller must check for zero
    // before dividing by it.
    EXPECT_EQ(ParseMemInfo("").TotalPhys, 0u);
    EXPECT_GT(GlobalMemoryStatus().TotalPhys, 0u);
}

TEST(Locale, LongTimeFormatHasNoTimeZone) {
    const QTime time(14, 5, 9);
    const std::pair<QLocale, QString> cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "2:05:09 PM"},
        {QLocale(QLocale::Russian, QLocale::Russia), "14:05:09"},
        {QLocale(QLocale::German, QLocale::Germany), "14:05:09"},
        {QLocale::c(), "14:05:09"},
    };
    for (const auto& [locale, expected] : cases) {
        const QString format = LongTimeFormat(locale);
        // In Qt time formats the letter t stands for the time zone, so none may remain in the
        // format.
        EXPECT_FALSE(format.contains('t')) << format.toStdString();
        EXPECT_EQ(locale.toString(time, format).toStdString(), expected.toStdString());
    }
    EXPECT_EQ(LongTimeFormat(QLocale(QLocale::English, QLocale::UnitedStates)).toStdString(), "h:mm:ss AP");
}

TEST(Locale, ThousandsAreGroupedWithTheLocalesSeparator) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(FormatThousands(524288, english).toStdString(), "524,288");
    EXPECT_EQ(FormatThousands(4194304, english).toStdString(), "4,194,304");
    EXPECT_EQ(FormatThousands(999, english).toStdString(), "999");
    EXPECT_EQ(FormatThousands(0, english).toStdString(), "0");
    EXPECT_EQ(FormatThousands(1000, QLocale(QLocale::German, QLocale::Germany)).toStdString(), "1.000");
    EXPECT_EQ(ThousandSeparator(english).toStdString(), ",");
}
