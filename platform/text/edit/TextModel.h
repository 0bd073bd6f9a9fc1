#pragma once
// The text of an edit control with its line index and word wrap: the store, the hard lines
// (CR LF ends a line; a lone CR or LF is an ordinary character), and the display lines word
// wrap makes of them. With wrap off every hard line is one display line.
//
// Display-line counts of lines not yet wrapped at the current width are estimates; queries
// wrap the lines they touch on demand (a long line only a little way further than its
// background wrap has come; beyond that they get provisional display lines, see Partial), and
// WrapSlice wraps the rest in steps (the control runs it in the background), after which every
// count and every display line is exact.

#include "platform/text/edit/LineIndex.h"
#include "platform/text/edit/TextStore.h"
#include "platform/text/edit/WrapEngine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace dz {

class TextModel {
public:
    TextModel();

    const TextStore& Store() const { return store_; }
    int Length() const { return store_.Length(); }
    std::u16string Text() const { return store_.Text(); }

    // Replaces the whole text (taken over without a copy).
    void SetText(std::u16string&& text);
    // Replaces [start, start + removed) by text (range within the text).
    void Replace(int start, int removed, std::u16string_view text);

    // --- wrapping ---------------------------------------------------------------------------
    void SetMetrics(std::shared_ptr<TextMetrics> metrics);
    TextMetrics& Metrics() const { return *metrics_; }
    // Wrap on at the given width in pixels, or off. Texts up to SyncWrapLimit characters are
    // re-wrapped at once, longer ones are left to WrapSlice.
    void SetWrap(bool wrap, float width);
    // Whether a hard line holds characters that need shaping (wraps it first if needed).
    // Exact for lines of up to ShapeWhole characters; a longer line is drawn in runs, each
    // shaped or not by itself, and its flag only says a shaping character was met (it may
    // stay set after the last one went). A line under way in slices counts as plain.
    bool Shaped(int line) const {
        if (partial_.Line == line)
            return false;
        EnsureWrapped(line);
        return index_.Line(line).Shaped;
    }
    // Whether the display lines of a hard line are the lines of one shaping layout of all of
    // it: word wrap on, and a short line holding characters that need shaping. Other lines
    // are drawn a display line at a time, in runs.
    bool LaidOutWhole(int line) const {
        return wrap_ && HardLineLength(line) <= shapeWhole_ && Shaped(line);
    }
    bool Wrap() const { return wrap_; }
    float WrapWidth() const { return width_; }
    // True while some lines are not yet wrapped (with wrap on their counts are estimates).
    bool WrapPending() const { return index_.StaleCount() > 0; }
    // With wrap off: the widest line measured so far (all of them once nothing is pending).
    float Widest() const { return widest_; }
    // Wraps stale lines worth about budget characters; false once nothing is left.
    bool WrapSlice(int budget);
    void FinishWrap() { while (WrapSlice(1 << 30)) {} }
    // Wraps one hard line now if it is stale.
    void EnsureWrapped(int line) const;
    static constexpr int SyncWrapLimit = 1 << 20;
    // A text of at least this many characters is indexed in two parts on two threads.
    static constexpr int ParallelIndexChars = 1 << 22;
    // A line longer than this is left out of the wrap on two threads and is not wrapped at
    // once when a paste brings it; with wrap off, an edit within it does not measure it again.
    static constexpr int LongLine = 1 << 18;
    // A line holding characters that need shaping is wrapped by one layout of all of it up to
    // this length; a longer one a display line at a time (ChainWrap), so an edit re-wraps only
    // the display lines near it. A longer stale line is also wrapped in slices while word wrap
    // is on (shaping all of it at once could pause the view), and its display lines are
    // answered from what the slices reached, or provisionally beyond. Below LongLine.
    static constexpr int ShapeWhole = 4096;
    // Other limits than the four above and the characters of one part of a long line (a query
    // beyond what the slices reached waits for four parts at most, then gets provisional
    // lines), so tests can reach the slices, the two threads, the chained wrap and provisional
    // lines with small texts.
    void SetLimits(int syncWrapLimit, int longLine, int part,
                   int parallelIndexChars = ParallelIndexChars, int shapeWhole = ShapeWhole) {
        syncWrapLimit_ = syncWrapLimit;
        longLine_ = longLine;
        part_ = part;
        parallelIndexChars_ = parallelIndexChars;
        shapeWhole_ = std::min(shapeWhole, longLine);
    }

    // --- hard lines ---------------------------------------------------------------------------
    int HardLineCount() const { return index_.Count(); }
    int HardLineStart(int line) const { return index_.LineStart(line); }
    // Length without the line end.
    int HardLineLength(int line) const;
    int HardLineAt(int pos, int* start = nullptr) const { return index_.LineAtChar(pos, start); }
    const LineIndex& Index() const { return index_; }

    // --- display lines ------------------------------------------------------------------------
    struct DisplayLine {
        int Hard = 0;    // hard line
        int Sub = 0;     // display line within it
        int Start = 0;   // first character
        int End = 0;     // end of its characters (line end excluded)
        bool Last = true; // the hard line's last display line (the one holding the line end)
    };
    int DisplayCount() const { return index_.TotalDisplay(); }
    int DisplayFromChar(int pos) const;
    // First character of display line d, or -1 beyond the last.
    int DisplayStart(int d) const;
    // Length of the display line holding pos.
    int DisplayLength(int pos) const;
    DisplayLine Display(int d) const;
    DisplayLine DisplayOf(int hardLine, int sub) const;
    // With anchor, a place beyond what the background wrap of a long line has reached becomes
    // the anchor of its provisional lines (a view's top); without, a place far from them gets
    // a provisional line of its own.
    DisplayLine DisplayAtChar(int pos, bool anchor = false) const;
    // Steps line to the display line after it; false (line unchanged) at the last one.
    bool NextDisplay(DisplayLine& line) const;
    int DisplayIndex(int hardLine, int sub) const { return index_.DisplayStart(hardLine) + sub; }

    // Bumped whenever display lines may have been numbered anew other than by an edit: a new
    // width or font, or provisional lines (below) replaced. A view then finds its place again
    // by a character it showed.
    int Epoch() const { return epoch_; }

    // Searches the store (see TCustomMemo::FindText).
    int Find(std::u16string_view what, int from, bool matchCase, bool down) const;
    // Whether pos lies between the halves of a CR LF pair or a surrogate pair.
    bool InsidePair(int pos) const;

private:
    // The hard line holding pos and the display line within it.
    std::pair<int, int> HardAndSubAt(int pos) const;
    void Reindex();
    struct LineWrap {
        int Display = 1;
        bool Shaped = false;
        std::unique_ptr<std::vector<int32_t>> Breaks;
    };
    // With old breaks: those of the line before an edit of [editAt, editEnd) that moved the
    // rest by shift; oldShaped, whether the line was laid out by shaping anywhere.
    LineWrap WrapText(int start, int content, const std::vector<int32_t>* old = nullptr,
                      int editAt = 0, int editEnd = 0, int shift = 0, bool oldShaped = false) const;
    // The line's characters [from, to) for a ChainWrap of the line starting at start.
    ChainWrap::Source SourceAt(int start) const;
    void WrapLineNow(int line, const std::vector<int32_t>* old = nullptr, int editAt = 0,
                     int editEnd = 0, int shift = 0, bool oldShaped = false) const;
    int Estimate(int contentLength) const;
    void MarkAllStale(bool wrapNow = false);
    // Wraps the stale lines of a large text on two threads at once, each over half of the
    // index, and leaves to WrapSlice only the lines that need shaping or are wrapped in slices.
    void WrapStaleOnTwoThreads();

    // The long line being wrapped in slices, with its breaks so far. Display lines asked for
    // beyond what the slices have reached are answered provisionally, so no query waits for a
    // long line to be wrapped up to it: a second wrap starts at an anchor (a word's start taken
    // as a display line's start, numbered by estimate). Once the slices reach the anchor the
    // exact lines replace the provisional ones.
    struct Provisional {
        int Anchor = 0; // offset in the line
        int Sub = 0;    // the number of the display line starting at the anchor
        std::unique_ptr<ChainWrap> Wrap;
    };
    struct Partial {
        int Line = -1;
        int Start = 0, Content = 0;
        std::unique_ptr<ChainWrap> Wrap;
        Provisional Guess;
    };
    // Whether line is stale and long enough to be wrapped in slices.
    bool Sliced(int line) const;
    // Wraps up to budget more characters of line in slices; true once the line is done (then
    // no longer stale). Starts the slices when line is not the one under way.
    bool WrapPart(int line, int budget) const;
    // For a line wrapped in slices: the display line holding offset (when >= 0), else display
    // line sub. Exact where the slices have reached or soon reach, provisional beyond; false
    // when the line was finished on the way (then ask the index).
    bool PartialLine(int line, int offset, int sub, bool anchor, DisplayLine* out) const;
    bool ProvisionalLine(int line, int offset, int sub, bool anchor, DisplayLine* out) const;
    // Starts the provisional wrap at at (a word's start beyond the slices' reach), its first
    // display line numbered sub; wrap, when given, is a wrap of the line already started there.
    void Anchor(int at, int sub, std::unique_ptr<ChainWrap> wrap = nullptr) const;
    // A wrap of the line under way in slices (partial_), starting at at.
    std::unique_ptr<ChainWrap> ChainFrom(int at) const;
    // Starts the provisional wrap again further back, so that it holds display line sub (or
    // begins just after the slices' reach), keeping the numbers of the lines it held.
    void AnchorBefore(int sub) const;
    // The start of the word holding offset (a little way back at most) beyond the slices'
    // reach, never on the second half of a pair or on a mark.
    int WordStart(int offset) const;
    // The estimated number of the display line starting at at, and the characters a display
    // line holds on average.
    int EstimatedSub(int at) const;
    double CharsPerLine() const;
    // The display line k of a chain started at from (numbered first + k), once wrapped as far.
    DisplayLine ChainLine(const ChainWrap& chain, int from, int first, int k) const;
    void DropGuess() const;
    void DropPartial() const;

    TextStore store_;
    mutable LineIndex index_;
    std::shared_ptr<TextMetrics> metrics_;
    bool wrap_ = false;
    float width_ = 0;
    int sliceCursor_ = 0;
    mutable std::vector<int32_t> scratch_;
    mutable float widest_ = 0;
    mutable Partial partial_;
    int syncWrapLimit_ = SyncWrapLimit;
    int longLine_ = LongLine;
    int part_ = 1 << 16;
    int parallelIndexChars_ = ParallelIndexChars;
    int shapeWhole_ = ShapeWhole;
    mutable int epoch_ = 0;
};

} // namespace dz
