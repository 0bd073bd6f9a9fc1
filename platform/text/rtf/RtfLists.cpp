/*
 * Makes the labels of numbered and bulleted list items. RtfListNumbering keeps a row of counters
 * per ls value, so NextLabel must be called once for each item, in document order.
 */
#include "platform/text/rtf/RtfLists.h"

namespace dz {

QString RtfListNumberText(int format, int number) {
    auto roman = [](int n) {
        static const int Values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
        static const char* const Digits[] = {"M",  "CM", "D",  "CD", "C",  "XC", "L",
                                             "XL", "X",  "IX", "V",  "IV", "I"};
        QString s;
        // 1994 becomes M, CM, XC, IV; numbers outside 1 to 3999 give an empty text.
        for (int i = 0; i < 13 && n > 0 && n < 4000; ++i)
            for (; n >= Values[i]; n -= Values[i])
                s += QLatin1String(Digits[i]);
        return s;
    };
    auto letters = [](int n) {
        // a..z, then aa..zz, as word processors count on past z
        if (n <= 0)
            return QString();
        // 28 gives "BB": letter 27 % 26 = 1, repeated 27 / 26 + 1 = 2 times. The % 10 caps it at
        // ten letters.
        return QString(QChar(u'A' + (n - 1) % 26)).repeated((n - 1) / 26 % 10 + 1);
    };
    switch (format) {
    case 1:
        return roman(number);
    case 2:
        return roman(number).toLower();
    case 3:
        return letters(number);
    case 4:
        return letters(number).toLower();
    case 22:
        return number < 10 && number >= 0 ? "0" + QString::number(number) : QString::number(number);
    default:
        return QString::number(number);
    }
}

QString RtfListNumbering::NextLabel(const RtfList& list, int ls, int levelIndex,
                                    const std::function<char16_t(int font, char16_t c)>& bullet) {
    if (list.empty())
        return {};
    levelIndex = qBound(0, levelIndex, int(list.size()) - 1);
    auto counters = counters_.find(ls);
    if (counters == counters_.end()) {
        std::array<int, RtfMaxListLevels> fresh;
        fresh.fill(0);
        // One below the start, because the counter is raised before it is shown.
        for (size_t i = 0; i < list.size() && i < fresh.size(); ++i)
            fresh[i] = list[i].Start - 1;
        counters = counters_.insert(ls, fresh);
    }
    ++(*counters)[size_t(levelIndex)];
    // A new item restarts the levels below it.
    for (size_t i = size_t(levelIndex) + 1; i < list.size() && i < size_t(RtfMaxListLevels); ++i)
        (*counters)[i] = list[i].Start - 1;
    const RtfListLevel& level = list[size_t(levelIndex)];
    if (level.Format == 255 || level.Text.isEmpty())
        return {};
    QString label;
    // The first unit of Text is its length; qMin guards against one that is too large.
    const int length = qMin(int(level.Text.at(0).unicode()), int(level.Text.size()) - 1);
    for (int i = 1; i <= length; ++i) {
        const char16_t c = level.Text.at(i).unicode();
        // Small values stand for a level's number: units 0 . 1 . with decimal counters 2 and 3
        // give "2.3.".
        if (c < RtfMaxListLevels && int(c) < int(list.size())) {
            const RtfListLevel& numbered = list[c];
            label += numbered.Format == 23 ? QString() : RtfListNumberText(numbered.Format, (*counters)[c]);
        } else {
            const char16_t shown = bullet(level.Font, c);
            label += QChar(shown ? shown : c);
        }
    }
    return label;
}

} // namespace dz
