#include "platform/text/edit/model/SegmentWidths.h"

#include "platform/text/edit/model/WrapEngine.h"

#include <QChar>

namespace dz {

namespace {

// Segments kept per font before they are all let go (a text of that many distinct words is
// measured again as it goes).
constexpr size_t MaxKept = size_t(1) << 17;

// What a segment is not measured alone for: a tab (its width depends on where it stands), a
// soft hyphen (shown only at a break), control characters (drawn as labelled boxes).
bool MeasuredAlone(char16_t c) { return c != u'\t' && c != 0x00AD && !IsControlChar(c); }

QChar::Script ScriptAt(std::u16string_view text, size_t& i) {
    char32_t c = text[i++];
    if (QChar::isHighSurrogate(c) && i < text.size() && QChar::isLowSurrogate(text[i]))
        c = QChar::surrogateToUcs4(char16_t(c), text[i++]);
    return QChar::script(c);
}

bool Weak(QChar::Script script) { return script == QChar::Script_Common || script == QChar::Script_Inherited; }

} // namespace

// The layout gives characters of no script of their own (digits, punctuation, symbols, emoji,
// blanks) the script of the text around them and shapes them in that script's font: a segment
// that begins with them is as wide alone as in the line only where both scripts are the
// font's own (or none).
bool SegmentWidths::Own(int script) const {
    return Weak(QChar::Script(script)) || script == QChar::Script_Latin || (own_ && own_(script));
}

int64_t SegmentWidths::WidthOf(std::u16string_view segment) {
    if (plain_)
        if (const int64_t width = plain_(segment); width >= 0)
            return width;
    if (auto found = widths_.find(segment); found != widths_.end())
        return found->second;
    const int64_t width = measure_(segment);
    if (widths_.size() >= MaxKept) {
        widths_.clear();
        texts_.clear();
    }
    texts_.emplace_back(segment);
    widths_.emplace(std::u16string_view(texts_.back()), width);
    return width;
}

bool SegmentWidths::Fits(std::u16string_view line, int64_t limit) {
    // The script before a segment; before the first, the line's first (the layout gives
    // characters of no script at the start of a line the script that follows them).
    QChar::Script prior = QChar::Script_Common;
    for (size_t i = 0; i < line.size() && Weak(prior);)
        prior = ScriptAt(line, i);
    const int64_t most = limit - margin_;
    int64_t width = 0;
    for (size_t start = 0; start < line.size();) {
        size_t end = start;
        while (end < line.size() && line[end] != u' ')
            ++end;
        while (end < line.size() && line[end] == u' ')
            ++end;
        const std::u16string_view segment = line.substr(start, end - start);
        QChar::Script first = QChar::Script_Common, last = QChar::Script_Common;
        size_t at = 0;
        const bool leadsWeak = Weak(ScriptAt(segment, at));
        for (size_t i = 0; i < segment.size();) {
            if (!MeasuredAlone(segment[i]))
                return false;
            const QChar::Script script = ScriptAt(segment, i);
            if (!Weak(script)) {
                if (first == QChar::Script_Common)
                    first = script;
                last = script;
            }
        }
        if (leadsWeak && !(Own(prior) && Own(first)))
            return false;
        if (last != QChar::Script_Common)
            prior = last;
        width += WidthOf(segment);
        if (width > most)
            return false;
        start = end;
    }
    return true;
}

} // namespace dz
