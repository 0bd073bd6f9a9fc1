#pragma once
// Where the characters of a plain display line (one that needs no shaping) sit: the exact sums
// of their fixed-point advances, in 64-bit integers, with tabs stopping at multiples of the
// tab width counted from the line's start. Painting, the caret, hit-testing and the
// accessibility extents all ask here, so they agree to the 1/64 pixel on lines of any length.
//
// A long line keeps checkpoints (the x of every Stride-th character from its start), built as
// far as a query reaches and kept across queries, so a position far along a line is measured
// from a nearby checkpoint instead of from the line's start. An edit keeps the checkpoints
// before it; those after it are built again only when asked for.

#include "platform/edit/TextStore.h"
#include "platform/edit/WrapEngine.h"

#include <cstdint>
#include <vector>

namespace dz {

class LineGeometry {
public:
    static constexpr int Stride = 1024;

    // x (1/64 pixel) at which the character at pos starts, on the line starting at start
    // (start <= pos <= the text's length).
    int64_t X(const TextStore& store, TextMetrics& metrics, int start, int pos) const;
    // The position in [start, end] nearest to x: the first whose character's middle lies past
    // x, or end.
    int Hit(const TextStore& store, TextMetrics& metrics, int start, int end, int64_t x) const;
    // The last position in [start, end] whose character starts at or before x, and its x.
    int Floor(const TextStore& store, TextMetrics& metrics, int start, int end, int64_t x,
              int64_t* xAt) const;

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

private:
    struct Line {
        int Start = 0;
        std::vector<int64_t> Checkpoints; // x at Start + k * Stride, k = 0..size-1
        uint64_t Used = 0;
    };
    // The line's record, made when missing (the least recently used one makes room).
    Line& LineAt(int start) const;
    // The nearest origin at or before pos: a checkpoint, or the last position measured.
    void Origin(const TextStore& store, TextMetrics& metrics, Line& line, int pos, int* from,
                int64_t* x) const;
    // Extends line's checkpoints up to pos.
    void Extend(const TextStore& store, TextMetrics& metrics, Line& line, int pos) const;

    static constexpr size_t MaxLines = 16;
    mutable std::vector<Line> lines_;
    mutable uint64_t clock_ = 0;
    // The last position measured, to resume walks that go forward character by character.
    mutable struct {
        int Start = -1, Pos = 0;
        int64_t X = 0;
    } last_;
};

} // namespace dz
