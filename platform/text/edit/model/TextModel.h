#pragma once
// The text of an edit control with its line index and word wrap: the store, the hard lines
// (CR LF ends a line; a lone CR or LF is an ordinary character), and the display lines word
// wrap makes of them. With wrap off every hard line is one display line.
//
// Display lines are numbered in one place, and every query only reads that numbering: a
// display line's answer is exact, settled (a line of a wrap started a few lines before it, its
// number an estimate; see LongLineWrap) or pending (an even share of a stretch not wrapped
// yet, numbered by estimate). Whatever the kind, the answers agree with each other: the line
// holding a position starts at or before it and ends at or after it, and a line's number leads
// back to that line. They change only by the steps: an edit, WrapSlice (the background wrap,
// which only ever moves on) and Settle (the lines around a place made exact or settled within
// a small budget, which the control does for the caret and the view). Once WrapSlice is done
// every display line is exact.

#include "platform/text/edit/model/LineIndex.h"
#include "platform/text/edit/model/LongLineWrap.h"
#include "platform/text/TextStore.h"
#include "platform/text/edit/model/WrapEngine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dz {

class TextModel {
public:
    TextModel();

    const TextStore& Store() const { return store_; }
    int Length() const { return store_.Length(); }
    std::u16string Text() const { return store_.Text(); }

    // Replaces the whole text (taken over without a copy).
    void SetText(std::u16string&& text);
    void SetText(TextStore&& text);
    // Replaces [start, start + removed) by text (range within the text).
    void Replace(int start, int removed, std::u16string_view text);

    // --- wrapping ---------------------------------------------------------------------------
    void SetMetrics(std::shared_ptr<TextMetrics> metrics);
    TextMetrics& Metrics() const { return *metrics_; }
    // Wrap on at the given width in pixels, or off. Texts up to SyncWrapLimit characters are
    // re-wrapped at once, longer ones are left to WrapSlice.
    void SetWrap(bool wrap, float width);
    // Whether a hard line holds characters that need shaping, once it is wrapped (a stale line
    // counts as plain until then). Exact for lines of up to ShapeWhole characters; a longer line
    // is drawn in runs, each shaped or not by itself, and its flag only says a shaping character
    // was met (it may stay set after the last one went).
    bool Shaped(int line) const { return index_.Line(line).Shaped; }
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
    // Makes the display line holding pos, and up to `after` display lines after it, exact or
    // settled (short stale lines are wrapped, long ones get a settled stretch there), within a
    // budget of a few milliseconds; the rest stays to the background wrap.
    void Settle(int pos, int after = 0);
    // The same for display line d (the view's top): a pending line d becomes a settled one
    // numbered d where the numbers around it allow.
    void SettleDisplay(int d, int after = 0);
    static constexpr int SyncWrapLimit = 1 << 20;
    // A text of at least this many characters is indexed in two parts on two threads.
    static constexpr int ParallelIndexChars = 1 << 22;
    // A line longer than this is left out of the wrap on two threads and is not wrapped at
    // once when a paste brings it; with wrap off, an edit within it does not measure it again.
    static constexpr int LongLine = 1 << 18;
    // A line holding characters that need shaping is wrapped by one layout of all of it up to
    // this length; a longer one a display line at a time (ChainWrap), so an edit re-wraps only
    // the display lines near it. A longer stale line is also wrapped in slices while word wrap
    // is on (shaping all of it at once could pause the view), its display lines numbered by a
    // LongLineWrap meanwhile. Below LongLine.
    static constexpr int ShapeWhole = 4096;
    // Other limits than the four above and the least budget of a background step of a long
    // line's wrap, so that tests can reach the slices, the two threads, the chained wrap and
    // the settled and pending lines with small texts.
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
        WrapCertainty Certainty = WrapCertainty::Exact; // of its characters and its Sub
    };
    int DisplayCount() const { return index_.TotalDisplay(); }
    int DisplayFromChar(int pos) const;
    // First character of display line d, or -1 beyond the last.
    int DisplayStart(int d) const;
    // Length of the display line holding pos.
    int DisplayLength(int pos) const;
    DisplayLine Display(int d) const;
    DisplayLine DisplayOf(int hardLine, int sub) const;
    DisplayLine DisplayAtChar(int pos) const;
    // Steps line to the display line after it; false (line unchanged) at the last one.
    bool NextDisplay(DisplayLine& line) const;
    int DisplayIndex(int hardLine, int sub) const { return index_.DisplayStart(hardLine) + sub; }

    // Bumped whenever settled or exact display lines may have been numbered anew other than by
    // an edit: a new width or font, or the lines of a long line under way renumbered or
    // replaced by exact ones. A view then finds its place again by a character it showed.
    int Epoch() const { return epoch_; }

    // Searches the store (see TCustomMemo::FindText).
    int Find(std::u16string_view what, int from, bool matchCase, bool down) const;
    // Whether pos lies between the halves of a CR LF pair or a surrogate pair.
    bool InsidePair(int pos) const;

private:
    void Reindex();
    struct LineWrap {
        int Display = 1;
        bool Shaped = false;
        std::unique_ptr<std::vector<int32_t>> Breaks;
    };
    // With old breaks: those of the line before an edit of [editAt, editEnd) that moved the
    // rest by shift; oldShaped, whether the line was laid out by shaping anywhere.
    LineWrap WrapText(int start, int content, const std::vector<int32_t>* old = nullptr,
                      int editAt = 0, int editEnd = 0, int shift = 0, bool oldShaped = false);
    // The line's characters [from, to) for a ChainWrap of the line starting at start.
    ChainWrap::Source SourceAt(int start) const;
    void WrapLineNow(int line, const std::vector<int32_t>* old = nullptr, int editAt = 0,
                     int editEnd = 0, int shift = 0, bool oldShaped = false);
    // Display lines a stale line of contentLength characters is counted as until it is wrapped.
    int Estimate(int contentLength) const;
    // The average advance of the text's characters, from a sample of it (for Estimate).
    void SampleAdvance();
    // Every line stale: a small text is wrapped at once, a large one by WrapSlice, on two
    // threads (StartBulkWrap).
    void MarkAllStale();
    // Starts the background wrap of a large text over the whole index, a run of index blocks
    // on two threads at each WrapSlice.
    void StartBulkWrap();
    // Wraps the stale lines of index blocks [first, end) on two threads at once, each over
    // half of them, and leaves to WrapSlice only the lines that need shaping or are wrapped in
    // slices.
    void WrapBlocksOnTwoThreads(int first, int end);

    // Display line sub of a hard line, or the one holding offset (when >= 0): the one place
    // that numbers display lines.
    DisplayLine LineIn(int hard, int offset, int sub) const;

    // The long stale lines whose wrap has begun (in slices, or settled around a place), each
    // with its line and start, kept up to date by edits elsewhere.
    struct SlicedLine {
        int Line = 0, Start = 0;
        uint64_t Used = 0;
        std::unique_ptr<LongLineWrap> Wrap;
    };
    // Whether line is stale and long enough to be wrapped in slices.
    bool Sliced(int line) const;
    const SlicedLine* SlicedLineOf(int line) const;
    SlicedLine& SlicedLineFor(int line);
    // After a step of a long line's wrap: its count into the index, the epoch bumped when lines
    // were numbered anew, and its breaks into the index once it is done (true then).
    bool AfterStep(SlicedLine& entry, bool renumbered);
    void DropSlicedLine(int line);
    // Settles from display line sub of hard (or the one holding offset) on, `after` more lines.
    void SettleLines(int hard, int offset, int sub, int after);

    TextStore store_;
    LineIndex index_;
    std::shared_ptr<TextMetrics> metrics_;
    bool wrap_ = false;
    float width_ = 0;
    int sliceCursor_ = 0;
    int bulkBlock_ = -1; // where the background wrap on two threads goes on; -1: not under way
    std::vector<int32_t> scratch_;
    std::vector<char16_t> chars_; // a line's characters as UTF-16 units, for the wrap
    float widest_ = 0;
    float advance_ = 0; // pixels; 0: the font's average
    std::vector<std::unique_ptr<SlicedLine>> slicedLines_;
    uint64_t clock_ = 0;
    int syncWrapLimit_ = SyncWrapLimit;
    int longLine_ = LongLine;
    int part_ = 1 << 16;
    int parallelIndexChars_ = ParallelIndexChars;
    int shapeWhole_ = ShapeWhole;
    int epoch_ = 0;
};

} // namespace dz
