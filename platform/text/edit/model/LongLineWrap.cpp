/*
 * Answers which display line holds a place in a very long line before the whole of it is wrapped.
 * One exact wrap runs from the line's start, and islands are wraps begun further along, where a
 * query needed them; the gaps between are divided evenly into pending lines. AtOffset and AtSub
 * only look, while Settle replaces pending lines through Place and Grow, and Advance moves the
 * exact wrap on. A wrap that runs past the next island's anchor absorbs it, after which Normalise
 * must bring the numbers back in order. Throughout, index -1 stands for the exact wrap.
 */
#include "platform/text/edit/model/LongLineWrap.h"

#include <QChar>
#include <algorithm>
#include <string>

namespace dz {

// The count passed in is an estimate, held between one display line and one per character; the
// inner max keeps the bounds in order for a length of 0.
LongLineWrap::LongLineWrap(TextMetrics& metrics, float width, int length, ChainWrap::Source source,
                           int count)
    : metrics_(metrics), width_(width), length_(length), source_(std::move(source)),
      exact_(std::make_unique<ChainWrap>(metrics, width, length, source_)),
      count_(std::clamp(count, 1, std::max(1, length))) {}

LongLineWrap::~LongLineWrap() = default;

// --- queries --------------------------------------------------------------------------------

LongLineWrap::Gap LongLineWrap::GapAfter(int i) const {
    Gap gap;
    const ChainWrap& wrap = WrapOf(i);
    gap.From = EndOf(wrap);
    gap.First = FirstOf(i) + LinesOf(wrap);
    const bool island = i + 1 < static_cast<int>(islands_.size());
    gap.To = island ? islands_[i + 1].Anchor : length_;
    gap.Count = (island ? islands_[i + 1].First : count_) - gap.First;
    return gap;
}

LongLineWrap::Line LongLineWrap::LineOfWrap(int i, int k) const {
    const std::vector<int32_t>& breaks = WrapOf(i).Breaks();
    Line line;
    line.Sub = FirstOf(i) + k;
    line.Start = k > 0 ? breaks[k - 1] : FromOf(i);
    // A complete line with no break after it is the line's last (its wrap is finished).
    line.Last = k == static_cast<int>(breaks.size());
    line.End = line.Last ? length_ : breaks[k];
    // An island began at a chosen anchor, so its line starts can differ from those of a wrap from
    // the beginning, and its numbers can still shift.
    line.Certainty = i < 0 ? WrapCertainty::Exact : WrapCertainty::Settled;
    return line;
}

LongLineWrap::Line LongLineWrap::PendingLine(const Gap& gap, int j) const {
    Line line;
    line.Sub = gap.First + j;
    line.Start = EvenLineStart(gap.From, gap.To, gap.Count, j);
    // Each line ends where the next one starts and the last at the gap's end, so the pending lines
    // cover the gap without holes.
    line.End = j + 1 < gap.Count ? EvenLineStart(gap.From, gap.To, gap.Count, j + 1) : gap.To;
    line.Last = gap.To == length_ && j + 1 == gap.Count;
    line.Certainty = WrapCertainty::Pending;
    return line;
}

// The last island anchored at or before offset, or -1 when there is none, which callers pass on as
// the exact wrap. The island may end before offset; the place is then in the gap after it.
int LongLineWrap::IslandAtOffset(int offset) const {
    const auto it = std::upper_bound(islands_.begin(), islands_.end(), offset,
                                     [](int at, const Island& island) { return at < island.Anchor; });
    return static_cast<int>(it - islands_.begin()) - 1;
}

int LongLineWrap::IslandAtSub(int sub) const {
    const auto it = std::upper_bound(islands_.begin(), islands_.end(), sub,
                                     [](int s, const Island& island) { return s < island.First; });
    return static_cast<int>(it - islands_.begin()) - 1;
}

LongLineWrap::Line LongLineWrap::AtOffset(int offset) const {
    const int at = std::clamp(offset, 0, length_ - 1);
    if (at < Reach()) {
        const std::vector<int32_t>& breaks = exact_->Breaks();
        // The number of breaks at or before the offset is the line's index: with breaks 80 and
        // 160, offset 80 gives 1, as a break belongs to the line it starts.
        return LineOfWrap(-1, static_cast<int>(std::upper_bound(breaks.begin(), breaks.end(), at) -
                                               breaks.begin()));
    }
    const int i = IslandAtOffset(at);
    if (i >= 0 && at < EndOf(*islands_[i].Wrap)) {
        const std::vector<int32_t>& breaks = islands_[i].Wrap->Breaks();
        return LineOfWrap(i, static_cast<int>(std::upper_bound(breaks.begin(), breaks.end(), at) -
                                              breaks.begin()));
    }
    const Gap gap = GapAfter(i);
    return PendingLine(gap, EvenLineAt(gap.From, gap.To, gap.Count, at));
}

LongLineWrap::Line LongLineWrap::AtSub(int sub) const {
    sub = std::clamp(sub, 0, count_ - 1);
    if (sub < LinesOf(*exact_))
        return LineOfWrap(-1, sub);
    const int i = IslandAtSub(sub);
    if (i >= 0 && sub < islands_[i].First + LinesOf(*islands_[i].Wrap))
        return LineOfWrap(i, sub - islands_[i].First);
    const Gap gap = GapAfter(i);
    return PendingLine(gap, sub - gap.First);
}

// --- steps ----------------------------------------------------------------------------------

namespace {
// A step of a wrap that makes a few display lines; budget is reduced by what it cost.
void StepLines(ChainWrap& wrap, double charsPerLine, long long& budget) {
    const long long spent = wrap.Spent();
    // Asks for about two lines' worth of work, and never less than 64.
    wrap.Step(std::max<long long>(64, static_cast<long long>(2 * charsPerLine)));
    // Charges at least 1, so loops that run while budget is positive come to an end. A step may
    // cost more than was left, which takes budget below zero.
    budget -= std::max<long long>(1, wrap.Spent() - spent);
}
} // namespace

// Returns true when islands were absorbed or renumbered; a change of count_ alone does not show in
// the result.
bool LongLineWrap::Advance(long long budget) {
    if (exact_->Finished())
        return false;
    exact_->Step(std::max<long long>(budget, 1));
    bool changed = false;
    // One step can pass several islands. Absorb removes the first one or moves its anchor to the
    // exact wrap's end or beyond, so the loop ends.
    while (!islands_.empty() && EndOf(*exact_) > islands_.front().Anchor)
        changed |= Absorb(-1);
    changed |= Normalise();
    RaiseCount();
    return changed;
}

bool LongLineWrap::Settle(int offset, int after, long long& budget) {
    bool changed = false;
    Line line = AtOffset(offset);
    if (line.Certainty == WrapCertainty::Pending) {
        changed |= Place(std::clamp(offset, 0, length_ - 1), line.Sub, budget);
        line = AtOffset(offset);
    }
    // The budget ran out before a wrap reached the offset; the line stays pending.
    if (line.Certainty == WrapCertainty::Pending)
        return changed;
    int sub = line.Sub;
    // The lines after it, as far as asked: each pending one follows a wrap that goes on.
    for (int last = std::min(line.Sub + after, count_ - 1); sub <= last && budget > 0;) {
        line = AtSub(sub);
        const int i = line.Certainty == WrapCertainty::Exact ? -1 : IslandAtSub(sub);
        if (line.Certainty != WrapCertainty::Pending) {
            if (i >= 0)
                islands_[i].Used = ++clock_;
            // The rest of this wrap is settled too, so the walk jumps to the first number after
            // it.
            sub = FirstOf(i) + LinesOf(WrapOf(i));
            continue;
        }
        const int reach = EndOf(WrapOf(i));
        const size_t islands = islands_.size();
        changed |= Grow(i, last - sub + 1, budget);
        // Neither a longer wrap nor a change in the islands means no progress, and another round
        // would do the same.
        if (EndOf(WrapOf(i)) == reach && islands_.size() == islands)
            break;
        // Growing may have lowered count_, and AtSub would clamp a number past the end back to the
        // last line.
        last = std::min(last, count_ - 1);
    }
    return changed;
}

// The number is turned into an offset first: numbers may shift while wraps are made, the offset
// stays.
bool LongLineWrap::SettleSub(int sub, int after, long long& budget) {
    const Line line = AtSub(sub);
    return Settle(line.Start, after, budget);
}

bool LongLineWrap::Place(int at, int target, long long& budget) {
    const int before = IslandAtOffset(at);
    const Gap gap = GapAfter(before);
    const int anchor = AnchorFor(at, gap.From);
    // No room for an island of its own: 500 characters past the wrap's end at 80 a line ask it for
    // 7 more lines. The wrap is looked up anew each round, as Grow may have put another in its
    // place.
    if (anchor <= gap.From) {
        // Close to the wrap before it: that wrap goes on to it.
        const int lines = static_cast<int>((at - gap.From) / CharsPerLine()) + 1;
        bool changed = false;
        for (int reach = -1; EndOf(WrapOf(before)) <= at && reach != EndOf(WrapOf(before)) &&
                             budget > 0;) {
            reach = EndOf(WrapOf(before));
            changed |= Grow(before, lines, budget);
        }
        return changed;
    }
    Island island;
    island.Anchor = anchor;
    island.Wrap = std::make_unique<ChainWrap>(metrics_, width_, length_, source_);
    island.Wrap->StartAt(anchor);
    const double perLine = CharsPerLine();
    while (EndOf(*island.Wrap) <= at && !island.Wrap->Finished() && budget > 0)
        StepLines(*island.Wrap, perLine, budget);
    // Not one complete line within the budget: the island is dropped and the place stays pending.
    if (LinesOf(*island.Wrap) == 0)
        return false;
    // Numbered so that the line holding at keeps its number, within what the characters
    // before the island allow.
    const std::vector<int32_t>& breaks = island.Wrap->Breaks();
    const int k = static_cast<int>(std::upper_bound(breaks.begin(), breaks.end(), at) - breaks.begin());
    island.First = std::clamp(target - k, gap.First + 1, gap.First + (anchor - gap.From));
    island.Used = ++clock_;
    const int i = before + 1;
    islands_.insert(islands_.begin() + i, std::move(island));
    bool changed = false;
    while (i + 1 < static_cast<int>(islands_.size()) && EndOf(WrapOf(i)) > islands_[i + 1].Anchor)
        changed |= Absorb(i);
    if (static_cast<int>(islands_.size()) > MaxIslands) {
        // The one used least lately goes; its stretch is pending again.
        int oldest = i == 0 ? 1 : 0;
        for (int k2 = 0; k2 < static_cast<int>(islands_.size()); ++k2)
            if (k2 != i && islands_[k2].Used < islands_[oldest].Used)
                oldest = k2;
        islands_.erase(islands_.begin() + oldest);
        changed = true;
    }
    changed |= Normalise();
    return changed;
}

bool LongLineWrap::Grow(int i, int lines, long long& budget) {
    {
        // This reference must not outlive the block: Absorb below may replace the wrap it refers
        // to.
        ChainWrap& wrap = WrapOf(i);
        const int want = LinesOf(wrap) + lines;
        const double perLine = CharsPerLine();
        while (LinesOf(wrap) < want && !wrap.Finished() && budget > 0)
            StepLines(wrap, perLine, budget);
    }
    bool changed = false;
    while (i + 1 < static_cast<int>(islands_.size()) && EndOf(WrapOf(i)) > islands_[i + 1].Anchor)
        changed |= Absorb(i);
    changed |= Normalise();
    // The estimate rests on the exact lines' average, which an island does not change.
    if (i < 0)
        RaiseCount();
    return changed;
}

bool LongLineWrap::Absorb(int i) {
    Island& back = islands_[i + 1];
    // A reference to the owning pointer, so that the island's wrap can take the front's place
    // below.
    std::unique_ptr<ChainWrap>& front = i < 0 ? exact_ : islands_[i].Wrap;
    // A line start both wraps have: from there on their lines are the same.
    const std::vector<int32_t>& frontBreaks = front->Breaks();
    std::vector<int32_t>& backBreaks = back.Wrap->Breaks();
    auto it = std::lower_bound(frontBreaks.begin(), frontBreaks.end(), back.Anchor);
    size_t j = 0;
    bool met = false;
    // Walks two sorted lists at once; j = 0 stands for the island's anchor and j for its break j -
    // 1. With front breaks 5000 and 5080 and an island from 5010 with breaks 5080 and 5160, they
    // meet at 5080 with j = 1, and the joined breaks are 5000, 5080, 5160.
    while (it != frontBreaks.end() && j <= backBreaks.size()) {
        const int32_t start = j == 0 ? back.Anchor : backBreaks[j - 1];
        if (*it == start) {
            met = true;
            break;
        }
        if (*it < start)
            ++it;
        else
            ++j;
    }
    if (met) {
        if (EndOf(*back.Wrap) > EndOf(*front)) {
            // The island's wrap has come further: it goes on, holding the front's lines up to
            // the line start they share.
            std::vector<int32_t> joined(frontBreaks.begin(), it + 1);
            joined.insert(joined.end(), backBreaks.begin() + j, backBreaks.end());
            backBreaks.swap(joined);
            // The exact wrap about to be replaced may have met shaped text, which the island's
            // wrap would not know of.
            if (i < 0)
                shaped_ = shaped_ || front->Shaped();
            front = std::move(back.Wrap);
        }
        islands_.erase(islands_.begin() + (i + 1));
        return true;
    }
    // Not in step yet: the island keeps only its lines from the first that starts where the
    // front's end, or goes when it has none.
    const int end = EndOf(*front);
    const auto keep = std::lower_bound(backBreaks.begin(), backBreaks.end(), end);
    if (keep == backBreaks.end() || EndOf(*back.Wrap) <= end) {
        islands_.erase(islands_.begin() + (i + 1));
        return true;
    }
    // If the front ends at 5100 and the island from 5010 has breaks 5090, 5170 and 5250, the lines
    // at 5010 and 5090 go: dropped is 2, the anchor becomes 5170 and only break 5250 is left.
    const int dropped = static_cast<int>(keep - backBreaks.begin()) + 1;
    back.Anchor = *keep;
    back.First += dropped;
    backBreaks.erase(backBreaks.begin(), keep + 1);
    if (LinesOf(*back.Wrap) == 0)
        islands_.erase(islands_.begin() + (i + 1));
    return true;
}

// Walks the wraps in order, with next the first free number and from the first character not
// covered. If the exact wrap ends at 1000 after 10 lines and an island is anchored at 1030, its
// first number must lie from 11 to 40: a 5 moves up to 11 with all that follows, a 60 comes down
// to 40.
bool LongLineWrap::Normalise() {
    bool moved = false;
    int from = EndOf(*exact_), next = LinesOf(*exact_);
    for (size_t i = 0; i < islands_.size(); ++i) {
        Island& island = islands_[i];
        const int chars = island.Anchor - from;
        const int least = next + (chars > 0 ? 1 : 0);
        if (island.First < least) {
            // Too few numbers before it: it and all after it move up, and so does the count.
            Shift(i, least - island.First);
            moved = true;
        } else if (island.First > next + chars) {
            // More numbers before it than characters: it moves down alone, and the stretch
            // after it takes the numbers over, so the count stays.
            island.First = next + chars;
            moved = true;
        }
        next = island.First + LinesOf(*island.Wrap);
        from = EndOf(*island.Wrap);
    }
    const int chars = length_ - from;
    // The characters left need one line at least and one each at most; with none left, count_
    // becomes exactly the number of lines known.
    count_ = std::clamp(count_, next + (chars > 0 ? 1 : 0), next + chars);
    return moved;
}

void LongLineWrap::Shift(size_t from, int delta) {
    for (size_t i = from; i < islands_.size(); ++i)
        islands_[i].First += delta;
    count_ += delta;
}

void LongLineWrap::RaiseCount() {
    const int known = LinesOf(*exact_);
    // Below 64 lines the average is too rough to estimate from, and a finished wrap needs no
    // estimate.
    if (exact_->Finished() || known < 64)
        return;
    const Gap tail = GapAfter(static_cast<int>(islands_.size()) - 1);
    const int chars = tail.To - tail.From;
    if (chars <= 0)
        return;
    // A little under what the exact lines' average gives, so that the count seldom has to
    // come down again once the wrap is done.
    const double perLine = double(Reach()) / known * 1.03;
    const long long lines = std::clamp<long long>(static_cast<long long>(chars / perLine), 1, chars);
    count_ = static_cast<int>(std::max<long long>(count_, tail.First + lines));
}

// The average of the exact lines once there are 16, before that the width over the mean character
// width: 800 over 8 gives 100. The result is never below 1, so it can be divided by.
double LongLineWrap::CharsPerLine() const {
    const int known = LinesOf(*exact_);
    if (known >= 16)
        return std::max(1.0, double(Reach()) / known);
    return std::max(1.0, double(width_) / std::max(0.1f, metrics_.AverageWidth()));
}

// Picks where an island starts, some lines ahead of at, which gives its breaks room to fall in
// step with the true ones before they reach at. Returning floor tells Place to let the wrap before
// it go on instead.
int LongLineWrap::AnchorFor(int at, int floor) const {
    const long long lead = static_cast<long long>(LeadLines * CharsPerLine()) + 1;
    const int want = static_cast<int>(std::max<long long>(floor, at - lead));
    if (want <= floor)
        return floor;
    // Back to the start of the word holding want, 256 characters back at most.
    const int from = std::max(floor, want - 256);
    const int to = static_cast<int>(std::min<long long>(at, want + 64LL));
    std::u16string_view first, second;
    // The text may come in two parts; they are joined so that charAt can index it, 320 characters
    // at most.
    source_(from, to, &first, &second);
    std::u16string text(first);
    text.append(second);
    auto charAt = [&](int offset) { return text[offset - from]; };
    int anchor = want;
    while (anchor > from && charAt(anchor - 1) != u' ' && charAt(anchor - 1) != u'\t')
        --anchor;
    if (anchor == from && from > floor)
        anchor = want; // a word longer than that: the place itself
    // Moves off the second half of a surrogate pair and off combining marks, so the island does
    // not begin inside a character or between a letter and its marks.
    while (anchor < to && (QChar::isLowSurrogate(charAt(anchor)) || QChar::isMark(charAt(anchor))))
        ++anchor;
    return anchor;
}

} // namespace dz
