#pragma once
// Whether a line that needs shaping fits on one display line, from the widths of its
// segments instead of a layout of the whole line. A segment is a run of non-blank characters
// with the blanks after it; laid out alone it is as wide as inside the line, as nothing shapes
// across a blank. Its width is measured once per font and kept, so a text whose words repeat
// is shaped a word at a time, not a line at a time, and most lines of most texts (shorter than
// the window is wide) need no layout at all.
//
// The answer is the layout's: a line is said to fit only when its whole width, blanks
// included, stays a margin inside the limit (the layout also weighs the last glyph's overhang);
// lines that may not fit, and lines whose segments would not measure alone as they stand in
// the line, are left to a layout of the whole line.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dz {

class SegmentWidths {
public:
    // The width of text laid out alone, unwrapped, in 1/64 pixel.
    using Measure = std::function<int64_t(std::u16string_view text)>;

    // Whether the font's own glyphs serve a script (QChar::Script): its text is then shaped in
    // the font itself, not in a fallback.
    using OwnScript = std::function<bool(int script)>;

    // margin: how far inside the limit (1/64 pixel) a line must end to be trusted to fit.
    // plain, where given, gives the width of a segment that needs no shaping by its characters'
    // advances (-1 for one that does); such segments are not kept.
    SegmentWidths(Measure measure, int64_t margin, OwnScript own = {}, Measure plain = {})
        : measure_(std::move(measure)), plain_(std::move(plain)), margin_(margin), own_(std::move(own)) {}

    // True when line certainly fits in limit (1/64 pixel) as one display line; false when a
    // layout must say.
    bool Fits(std::u16string_view line, int64_t limit);

private:
    int64_t WidthOf(std::u16string_view segment);

    bool Own(int script) const;

    Measure measure_;
    Measure plain_;
    int64_t margin_;
    OwnScript own_;
    std::deque<std::u16string> texts_; // the keys of widths_ point into these
    std::unordered_map<std::u16string_view, int64_t> widths_;
};

} // namespace dz
