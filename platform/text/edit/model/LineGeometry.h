#pragma once
// Where the characters of a display line sit, exactly. The line is cut into runs of about
// Stride characters where no shaping crosses: after a blank or between two plain characters
// when there is one near, else at a grapheme boundary. A run without characters that need
// shaping is measured by the exact sums of its fixed-point advances, in 64-bit integers, with
// tabs stopping at multiples of the tab width counted from the line's start; a run holding
// such characters is laid out by the metrics as one unwrapped run. Painting, the caret,
// hit-testing and the accessibility extents all ask here, so they agree to the 1/64 pixel on
// lines of any length, and what they cost grows with a run, never with the line.
//
// The x at each run's start (a checkpoint) is built as far as a query reaches and kept across
// queries, so a position far along a line is measured from a nearby checkpoint. An edit keeps
// the checkpoints before it; those after it are built again only when asked for. The layouts
// of the shaped runs used last are kept too.

#include "platform/text/TextStore.h"
#include "platform/text/edit/model/WrapEngine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace dz {

class LineGeometry {
public:
    static constexpr int Stride = 1024;
    // How far past Stride a cut after a blank or between plain characters is looked for.
    static constexpr int CutSearch = 256;

    struct Run {
        int From = 0, To = 0;              // the run's characters
        int64_t X = 0;                     // x of From, from the line's start (1/64 pixel)
        const ShapedRun* Shaped = nullptr; // its layout, or null for a run measured by advances
    };
    // The run holding pos, on the display line [start, end) (at end, the last run).
    Run RunAt(const TextStore& store, TextMetrics& metrics, int start, int end, int pos) const;
    // The run under x: the last one starting at or before x (the first when x < 0).
    Run RunAtX(const TextStore& store, TextMetrics& metrics, int start, int end, int64_t x) const;

    // x (1/64 pixel) at which the character at pos starts (start <= pos <= end).
    int64_t X(const TextStore& store, TextMetrics& metrics, int start, int end, int pos) const;
    // The position in [start, end] nearest to x: on plain runs the first whose character's
    // middle lies past x, or end.
    int Hit(const TextStore& store, TextMetrics& metrics, int start, int end, int64_t x) const;
    // In a plain run: the last position whose character starts at or before x, and its x (the
    // run's end when x lies past it). In a shaped run, its start.
    int Floor(const TextStore& store, TextMetrics& metrics, const Run& run, int64_t x,
              int64_t* xAt) const;
    // The cursor's step from pos in a shaped run (a letter with its marks is one step), or -1
    // when pos is on a plain run, where the steps are characters.
    int NextCursor(const TextStore& store, TextMetrics& metrics, int start, int end, int pos) const;
    int PrevCursor(const TextStore& store, TextMetrics& metrics, int start, int end, int pos) const;

    // The text changed: removed characters at at were replaced by inserted ones.
    void Edited(int at, int removed, int inserted);
    // The advances changed (another font): everything is measured again.
    void Clear();

    // The advance of c at x (tabs go to the next stop); x plus it is where the next starts.
    static int64_t Next(int64_t x, char16_t c, TextMetrics& metrics) {
        if (c == u'\t') {
            const int64_t tab = metrics.TabFixed();
            return (x / tab + 1) * tab;
        }
        const int32_t a = metrics.AdvanceFixed(c);
        return x + (a > 0 ? a : 0);
    }

    // Where the run starting at from ends on a line ending at end.
    static int CutAfter(const TextStore& store, int from, int end);

private:
    struct Checkpoint {
        int Offset;  // from the line's start
        int64_t X;
    };
    struct Line {
        int Start = 0;
        std::vector<Checkpoint> Checkpoints; // run starts, the first at offset 0
        uint64_t Used = 0;
    };
    struct CachedRun {
        int From, To;
        std::unique_ptr<ShapedRun> Layout;
        uint64_t Used;
    };
    // The line's record, made when missing (the least recently used one makes room).
    Line& LineAt(int start) const;
    // The run starting at checkpoint k (which lies at or before end).
    Run Make(const TextStore& store, TextMetrics& metrics, const Line& line, size_t k,
             int end) const;
    // x at the run's end: its start plus its width (a plain run's tabs count from the line's
    // start).
    int64_t EndX(const TextStore& store, TextMetrics& metrics, const Run& run) const;
    // Adds the checkpoint after the last one; false when the last run reaches end.
    bool Extend(const TextStore& store, TextMetrics& metrics, Line& line, int end) const;
    // Checkpoints of line at or before end.
    static size_t Within(const Line& line, int end);
    const ShapedRun* LayoutOf(const TextStore& store, TextMetrics& metrics, int from, int to) const;

    static constexpr size_t MaxLines = 16;
    static constexpr size_t MaxRuns = 128;
    mutable std::vector<Line> lines_;
    mutable std::vector<CachedRun> runs_;
    mutable uint64_t clock_ = 0;
    // The last position measured, to resume walks that go forward character by character.
    mutable struct {
        int Start = -1, Pos = 0;
        int64_t X = 0;
    } last_;
};

} // namespace dz
