/*
 * Copies the text in one forward pass that looks one character ahead, so a CR LF pair counts as
 * one line end.
 */
#include "platform/edit/LineEnds.h"

namespace dz {

std::u16string WithCrLfLineEnds(const QString& s) {
    std::u16string text;
    text.reserve(s.size() + s.size() / 16);
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c == u'\r') {
            text += u"\r\n";
            // Without this skip the LF of a pair would add a second line end.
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

} // namespace dz
