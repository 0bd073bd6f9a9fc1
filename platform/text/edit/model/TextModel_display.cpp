// TextModel: the display lines, their numbering and the steps that settle them.

#include "platform/text/edit/model/TextModel.h"

#include <algorithm>

namespace dz {

namespace {
// What one Settle may spend, in the units of a wrap's budget (a character, a shaped one many
// times over): a few milliseconds.
constexpr long long SettleBudget = 1 << 20;
// Long lines whose wrap has begun that are kept at once.
constexpr size_t MaxSlicedLines = 8;
} // namespace

// --- long lines under way ---------------------------------------------------------------------

bool TextModel::Sliced(int line) const {
    if (!wrap_)
        return false;
    const LineRecord& r = index_.Line(line);
    // Every line but the last has its CR LF counted in Length, so two units come off. The last
    // line has no line end.
    const int content = line < index_.Count() - 1 ? r.Length - 2 : r.Length;
    return r.Stale && content > shapeWhole_;
}

const TextModel::SlicedLine* TextModel::SlicedLineOf(int line) const {
    for (const std::unique_ptr<SlicedLine>& entry : slicedLines_)
        if (entry->Line == line)
            return entry.get();
    return nullptr;
}

// Returns a reference that holds only until the entry is dropped, either by DropSlicedLine or by a
// later call that makes room for another line. Entries sit behind unique_ptr, so growth of the
// vector does not move them.
TextModel::SlicedLine& TextModel::SlicedLineFor(int line) {
    for (std::unique_ptr<SlicedLine>& entry : slicedLines_) {
        if (entry->Line == line) {
            entry->Used = ++clock_;
            return *entry;
        }
    }
    // Dropping an entry loses the progress of its wrap but not its count: the index keeps the last
    // one AfterStep stored, and LineIn spreads that many even lines over the text until the wrap
    // starts again.
    if (slicedLines_.size() >= MaxSlicedLines) {
        // The one used least lately starts again when it is next needed.
        auto oldest = std::min_element(slicedLines_.begin(), slicedLines_.end(),
                                       [](const auto& a, const auto& b) { return a->Used < b->Used; });
        slicedLines_.erase(oldest);
    }
    auto entry = std::make_unique<SlicedLine>();
    entry->Line = line;
    entry->Start = index_.LineStart(line);
    entry->Used = ++clock_;
    // The wrap reads the line where it lies now: edits before it move its start.
    const SlicedLine* at = entry.get();
    const TextStore* store = &store_;
    // Shared because the lambda's call operator is const and could not write to a vector captured
    // by value; copies of the source then use the same buffer.
    auto scratch = std::make_shared<std::vector<char16_t>>();
    // Captures plain pointers to the store and to the entry, so the entry must stay at its heap
    // address for as long as its wrap lives.
    ChainWrap::Source source = [store, at, scratch](int from, int to, std::u16string_view* first,
                                                    std::u16string_view* second) {
        // The characters stay in the scratch until the next call.
        const TextStore::Pieces pieces = store->Range(at->Start + from, at->Start + to, *scratch);
        *first = pieces.First;
        *second = pieces.Second;
    };
    // The wrap is handed the count the index holds now, the estimate by which the lines after this
    // one are already numbered.
    entry->Wrap = std::make_unique<LongLineWrap>(*metrics_, width_, HardLineLength(line),
                                                 std::move(source), index_.Line(line).Display);
    slicedLines_.push_back(std::move(entry));
    return *slicedLines_.back();
}

void TextModel::DropSlicedLine(int line) {
    slicedLines_.erase(std::remove_if(slicedLines_.begin(), slicedLines_.end(),
                                      [line](const std::unique_ptr<SlicedLine>& entry) {
                                          return entry->Line == line;
                                      }),
                       slicedLines_.end());
}

bool TextModel::AfterStep(SlicedLine& entry, bool renumbered) {
    LongLineWrap& wrap = *entry.Wrap;
    // Copied out because DropSlicedLine below destroys the entry, and with it the wrap; the shaped
    // flag and the breaks are taken first for the same reason. After a return of true the caller
    // must not touch the entry.
    const int line = entry.Line;
    if (wrap.Finished()) {
        const bool shaped = wrap.Shaped();
        std::vector<int32_t> breaks = wrap.TakeBreaks();
        // A break is the offset at which a display line after the first begins, so breaks {40, 85}
        // make three lines. A line without breaks is stored with a null pointer, which LineIn
        // reads as a single display line.
        const int count = static_cast<int>(breaks.size()) + 1;
        DropSlicedLine(line);
        index_.SetWrap(line, count, false, shaped,
                       breaks.empty() ? nullptr
                                      : std::make_unique<std::vector<int32_t>>(std::move(breaks)));
        ++epoch_;
        return true;
    }
    // The line stays stale, but its count in the index has to match the wrap's, or the numbers of
    // all later lines would disagree with what LineIn answers here.
    if (static_cast<int>(index_.Line(line).Display) != wrap.Count())
        index_.SetWrap(line, wrap.Count(), true, false, nullptr);
    if (renumbered)
        ++epoch_;
    return false;
}

// --- the numbering ----------------------------------------------------------------------------

TextModel::DisplayLine TextModel::LineIn(int hard, int offset, int sub) const {
    // An offset of 0 or more picks the line by position and sub is ignored; callers pass -1 as the
    // offset to pick by number. Offsets are relative to the hard line's start.
    const LineRecord& r = index_.Line(hard);
    const int start = index_.LineStart(hard);
    const int content = HardLineLength(hard);
    DisplayLine d;
    d.Hard = hard;
    if (r.Stale && wrap_) {
        if (const SlicedLine* entry = SlicedLineOf(hard)) {
            const LongLineWrap::Line line =
                offset >= 0 ? entry->Wrap->AtOffset(offset) : entry->Wrap->AtSub(sub);
            d.Sub = line.Sub;
            d.Start = start + line.Start;
            d.End = start + line.End;
            d.Last = line.Last;
            d.Certainty = line.Certainty;
            return d;
        }
        // Not wrapped yet: its estimated count of even lines (never more than its characters).
        const int count = static_cast<int>(r.Display);
        d.Certainty = WrapCertainty::Pending;
        if (content > 0) {
            // An offset at the end of the content or within the CR LF is pulled back to the last
            // character, so it falls on the last even line.
            d.Sub = offset >= 0 ? EvenLineAt(0, content, count, std::min(offset, content - 1))
                                : std::clamp(sub, 0, count - 1);
            d.Start = start + EvenLineStart(0, content, count, d.Sub);
            // The end is computed as the next line's start, so neighbouring lines meet without a
            // gap or an overlap, and the last one ends at the content.
            d.End = start + (d.Sub + 1 < count ? EvenLineStart(0, content, count, d.Sub + 1) : content);
        } else {
            d.Start = d.End = start;
        }
        d.Last = d.Sub == count - 1;
        return d;
    }
    // Wrapped (or wrap off, where every hard line is one display line).
    const int count = static_cast<int>(r.Display);
    if (offset >= 0)
        d.Sub = r.Breaks ? static_cast<int>(std::upper_bound(r.Breaks.begin(), r.Breaks.end(), offset) -
                                            r.Breaks.begin())
                         : 0;
    else
        d.Sub = std::clamp(sub, 0, count - 1);
    d.Start = start + (d.Sub > 0 ? r.Breaks[d.Sub - 1] : 0);
    d.Last = d.Sub == count - 1;
    d.End = start + (d.Last ? content : r.Breaks[d.Sub]);
    return d;
}

int TextModel::DisplayFromChar(int pos) const {
    pos = std::clamp(pos, 0, Length());
    int start = 0;
    const int hard = index_.LineAtChar(pos, &start);
    return index_.DisplayStart(hard) + LineIn(hard, pos - start, -1).Sub;
}

TextModel::DisplayLine TextModel::DisplayAtChar(int pos) const {
    pos = std::clamp(pos, 0, Length());
    int start = 0;
    const int hard = index_.LineAtChar(pos, &start);
    return LineIn(hard, pos - start, -1);
}

TextModel::DisplayLine TextModel::DisplayOf(int hardLine, int sub) const {
    return LineIn(hardLine, -1, sub);
}

TextModel::DisplayLine TextModel::Display(int d) const {
    // Numbers out of range give the first or last display line; DisplayStart tests the range
    // itself to be able to answer -1.
    d = std::clamp(d, 0, DisplayCount() - 1);
    int displayStart = 0;
    const int hard = index_.LineAtDisplay(d, &displayStart);
    return LineIn(hard, -1, d - displayStart);
}

bool TextModel::NextDisplay(DisplayLine& line) const {
    // Relies on Last and Sub being from the current numbering, so a line fetched before an edit or
    // a wrapping step should be fetched again before stepping on.
    if (!line.Last)
        line = DisplayOf(line.Hard, line.Sub + 1);
    else if (line.Hard + 1 < HardLineCount())
        line = DisplayOf(line.Hard + 1, 0);
    else
        return false;
    return true;
}

int TextModel::DisplayStart(int d) const {
    if (d < 0 || d >= DisplayCount())
        return -1;
    return Display(d).Start;
}

int TextModel::DisplayLength(int pos) const {
    const DisplayLine d = DisplayAtChar(pos);
    return d.End - d.Start;
}

// --- settling -------------------------------------------------------------------------------

void TextModel::Settle(int pos, int after) {
    if (!wrap_ || !WrapPending())
        return;
    pos = std::clamp(pos, 0, Length());
    int start = 0;
    const int hard = index_.LineAtChar(pos, &start);
    SettleLines(hard, pos - start, -1, after);
}

void TextModel::SettleDisplay(int d, int after) {
    if (!wrap_ || !WrapPending())
        return;
    // A short stale line is wrapped whole; its exact count may hand d to another line.
    for (int tries = 0; tries < 64; ++tries) {
        // Clamped on each try, since wrapping a line may have lowered the total. Say a line first
        // numbered 10 was estimated at three display lines and d is 12: if it wraps to one, 12 now
        // lies in a later hard line and is looked up again.
        d = std::clamp(d, 0, DisplayCount() - 1);
        int displayStart = 0;
        const int hard = index_.LineAtDisplay(d, &displayStart);
        if (!index_.Line(hard).Stale || Sliced(hard)) {
            SettleLines(hard, -1, d - displayStart, after);
            return;
        }
        WrapLineNow(hard);
    }
}

void TextModel::SettleLines(int hard, int offset, int sub, int after) {
    long long budget = SettleBudget;
    // want counts the display lines still to cover, the one at the place included. Only the first
    // hard line is entered at the given offset or sub; those after it are covered from their first
    // display line.
    for (int want = after + 1; hard < index_.Count() && budget > 0; ++hard, offset = 0, sub = -1) {
        if (index_.Line(hard).Stale) {
            if (Sliced(hard)) {
                SlicedLine& entry = SlicedLineFor(hard);
                LongLineWrap& wrap = *entry.Wrap;
                const bool renumbered = sub >= 0 ? wrap.SettleSub(sub, want - 1, budget)
                                                 : wrap.Settle(offset, want - 1, budget);
                // May destroy the entry, so neither entry nor wrap is used past this call.
                AfterStep(entry, renumbered);
            } else {
                // The fixed 16 makes empty lines cost something too, so a long run of them still
                // uses up the budget.
                budget -= HardLineLength(hard) + 16;
                WrapLineNow(hard);
            }
        }
        // Read again after the wrap, which may have changed the count; sub is capped below for the
        // case that fewer lines came out than estimated.
        const int count = static_cast<int>(index_.Line(hard).Display);
        const int first = offset >= 0 ? LineIn(hard, offset, -1).Sub : std::min(sub, count - 1);
        want -= count - first;
        if (want <= 0)
            break;
    }
}

} // namespace dz
