/*
 * Brings text from outside to the store's CR LF line ends and cuts it to the room left.
 */
#include "platform/text/edit/model/LineEnds.h"

#include <algorithm>

namespace dz {

std::u16string WithCrLfLineEnds(const QString& s) {
    std::u16string text;
    text.reserve(s.size() + s.size() / 16);
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        // A CR takes a following LF with it, so CR CR LF gives two line ends, not three.
        if (c == u'\r') {
            text += u"\r\n";
            if (i + 1 < n && s.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == u'\n') {
            text += u"\r\n";
        } else {
            text += c;
        }
    }
    return text;
}

int FittingLength(std::u16string_view text, long long room) {
    const long long n = static_cast<long long>(text.size());
    if (n <= room)
        return static_cast<int>(n);
    int keep = static_cast<int>(std::max(0LL, room));
    // Here keep is below n, so text[keep] exists. With room 3, "ab" CR LF is cut to 2.
    if (keep > 0 && ((text[keep - 1] == u'\r' && text[keep] == u'\n') ||
                     (QChar::isHighSurrogate(text[keep - 1]) && QChar::isLowSurrogate(text[keep]))))
        --keep;
    return keep;
}

} // namespace dz
