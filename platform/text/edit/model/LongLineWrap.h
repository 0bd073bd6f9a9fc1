#pragma once
// The display lines of one long hard line while word wrap goes through it in the background.
//
// They are numbered in one sequence from the line's start, in three kinds of stretch:
// - exact: the wrap from the line's start, as far as it has come (its reach);
// - settled: islands further on, each a wrap started at a word's start (its anchor) a few
//   lines before a place that was asked to be settled (the caret, the view's top), its lines
//   numbered on from an estimate;
// - pending: the stretches between them, each cut into as many even lines as it holds numbers.
// Every stretch holds at least as many characters as numbers, so each line has a character.
//
// The queries (AtOffset, AtSub, Count) only read that state: they never wrap, number anew or
// move an anchor, so any two answers agree with each other whatever was asked before. The
// steps change it: Advance moves the exact wrap on (it never starts again), Settle wraps the
// lines around a place within a budget. Where one wrap reaches a line start of an island after
// it, the two are the same wrap from there and are joined; an island a wrap runs over without
// meeting one of its line starts gives way to it as far as that wrap has come.

#include "platform/text/edit/model/WrapEngine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace dz {

enum class WrapCertainty : uint8_t {
    Exact,   // the line's characters and its number within its hard line are final
    Settled, // a line of a wrap started a few lines before it, numbered by estimate
    Pending, // an even share of a stretch not wrapped yet
};

// Line j of count even lines cut from [from, to) (count <= to - from), and the one holding at.
inline int EvenLineStart(int from, int to, int count, int j) {
    return from + static_cast<int>(static_cast<long long>(j) * (to - from) / count);
}
inline int EvenLineAt(int from, int to, int count, int at) {
    const long long j = (static_cast<long long>(at - from + 1) * count - 1) / (to - from);
    return static_cast<int>(j < 0 ? 0 : j >= count ? count - 1 : j);
}

class LongLineWrap {
public:
    struct Line {
        int Sub = 0;            // number within the hard line
        int Start = 0, End = 0; // offsets in the hard line, line end excluded
        bool Last = false;      // the hard line's last display line
        WrapCertainty Certainty = WrapCertainty::Pending;
    };

    // A line of length characters (its line end left out) that source reads, to be wrapped at
    // width; count is the estimate of its display lines to start from.
    LongLineWrap(TextMetrics& metrics, float width, int length, ChainWrap::Source source, int count);
    ~LongLineWrap();
    LongLineWrap(const LongLineWrap&) = delete;
    LongLineWrap& operator=(const LongLineWrap&) = delete;

    int Length() const { return length_; }
    // Display lines as the numbering stands: exact once Finished.
    int Count() const { return count_; }
    bool Finished() const { return exact_->Finished(); }
    // Once finished: the breaks (offsets at which display lines 2.. start), and whether some
    // display line was laid out by shaping.
    std::vector<int32_t> TakeBreaks() { return std::move(exact_->Breaks()); }
    bool Shaped() const { return shaped_ || exact_->Shaped(); }
    // How far the exact wrap has come: every line starting before it is exact.
    int Reach() const { return EndOf(*exact_); }

    // --- queries ------------------------------------------------------------------------------
    // The display line holding offset (the line's end belongs to its last display line).
    Line AtOffset(int offset) const;
    // Display line sub (clamped to the lines).
    Line AtSub(int sub) const;

    // --- steps: each returns whether lines that were exact or settled got other numbers --------
    // Moves the exact wrap on by about budget.
    bool Advance(long long budget);
    // Makes the display line holding offset, and up to `after` lines after it, exact or settled,
    // spending at most about budget (which is reduced by what was spent). A settled line keeps
    // the number it had while pending where the numbers around it allow.
    bool Settle(int offset, int after, long long& budget);
    // The same for display line sub.
    bool SettleSub(int sub, int after, long long& budget);

    // Settled stretches kept at most (the view's and the caret's, and a few more).
    static constexpr int MaxIslands = 4;
    // An island starts this many display lines before the place it was made for, so that a view
    // scrolled back a little stays in it. (Its lines are those of a wrap started there: two
    // greedy wraps from different word starts may take a hundred lines to fall into step, so
    // they are the exact lines only once the exact wrap meets them.)
    static constexpr int LeadLines = 8;

private:
    struct Island {
        int Anchor = 0; // its first line's start
        int First = 0;  // its first line's number
        std::unique_ptr<ChainWrap> Wrap;
        uint64_t Used = 0;
    };
    // A pending stretch: characters [From, To), numbers [First, First + Count).
    struct Gap {
        int From = 0, To = 0, First = 0, Count = 0;
    };
    // Display lines a wrap has complete, and where its complete lines end.
    static int LinesOf(const ChainWrap& wrap) {
        return static_cast<int>(wrap.Breaks().size()) + (wrap.Finished() ? 1 : 0);
    }
    int EndOf(const ChainWrap& wrap) const { return wrap.Finished() ? length_ : wrap.Done(); }
    // The stretch before which island i lies (i == -1: the exact wrap's).
    ChainWrap& WrapOf(int i) { return i < 0 ? *exact_ : *islands_[i].Wrap; }
    const ChainWrap& WrapOf(int i) const { return i < 0 ? *exact_ : *islands_[i].Wrap; }
    int FirstOf(int i) const { return i < 0 ? 0 : islands_[i].First; }
    int FromOf(int i) const { return i < 0 ? 0 : islands_[i].Anchor; }
    // The pending stretch after island i (or after the exact wrap).
    Gap GapAfter(int i) const;
    // Line k of the wrap of island i (or the exact one).
    Line LineOfWrap(int i, int k) const;
    Line PendingLine(const Gap& gap, int j) const;
    // The island holding or preceding offset, by anchor; and by number; -1: none.
    int IslandAtOffset(int offset) const;
    int IslandAtSub(int sub) const;

    // Makes the line holding at (now pending) settled, numbered target where possible.
    bool Place(int at, int target, long long& budget);
    // Wraps `lines` more display lines of the wrap of island i (or the exact one).
    bool Grow(int i, int lines, long long& budget);
    // Wrap i has run over the anchor of island i + 1: joins the two where they have a line start
    // in common, else keeps of the island only its lines after wrap i's end.
    bool Absorb(int i);
    // Keeps every stretch's numbers within its characters (at least one for a non-empty
    // stretch, at most one a character) by moving the islands after it, the count going up
    // with them but down only where the last stretch holds more numbers than characters.
    bool Normalise();
    void Shift(size_t from, int delta);
    // Raises the count where the exact lines so far show more lines to come than it holds.
    void RaiseCount();
    // Where a wrap for a place at `at` starts: a word's start about LeadLines lines before it,
    // no earlier than floor, never on the second half of a pair or on a mark.
    int AnchorFor(int at, int floor) const;
    // Characters a display line holds on average (from the exact lines once there are some).
    double CharsPerLine() const;

    TextMetrics& metrics_;
    float width_;
    int length_;
    ChainWrap::Source source_;
    std::unique_ptr<ChainWrap> exact_;
    std::vector<Island> islands_; // by anchor, and so by number
    int count_;
    bool shaped_ = false; // some line joined into the exact wrap was laid out by shaping
    uint64_t clock_ = 0;
};

} // namespace dz
