#pragma once
// The text of an edit control with its line index and word wrap: the store, the hard lines
// (CR LF ends a line; a lone CR or LF is an ordinary character), and the display lines word
// wrap makes of them. With wrap off every hard line is one display line.
//
// Display-line counts of lines not yet wrapped at the current width are estimates; queries
// wrap the lines they touch on demand, and WrapSlice wraps the rest in steps (the control runs
// it in the background), after which every count is exact.

#include "platform/edit/LineIndex.h"
#include "platform/edit/TextStore.h"
#include "platform/edit/WrapEngine.h"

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
    // Whether a hard line is laid out by shaping (wraps it first if needed).
    bool Shaped(int line) const { EnsureWrapped(line); return index_.Line(line).Shaped; }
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
    DisplayLine DisplayAtChar(int pos) const;
    // Steps line to the display line after it; false (line unchanged) at the last one.
    bool NextDisplay(DisplayLine& line) const;
    int DisplayIndex(int hardLine, int sub) const { return index_.DisplayStart(hardLine) + sub; }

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
    LineWrap WrapText(int start, int content, const std::vector<int32_t>* old = nullptr,
                      int editAt = 0, int editEnd = 0, int shift = 0) const;
    void WrapLineNow(int line, const std::vector<int32_t>* old = nullptr, int editAt = 0,
                     int editEnd = 0, int shift = 0) const;
    int Estimate(int contentLength) const;
    void MarkAllStale();

    TextStore store_;
    mutable LineIndex index_;
    std::shared_ptr<TextMetrics> metrics_;
    bool wrap_ = false;
    float width_ = 0;
    int sliceCursor_ = 0;
    mutable std::vector<int32_t> scratch_;
    mutable float widest_ = 0;
};

} // namespace dz
