#include "platform/edit/LineGeometry.h"

#include <QChar>
#include <algorithm>

namespace dz {

namespace {

// Walks [from, to) from x, calling stop(pos, xBefore, xAfter) for each character; returns the
// position where stop said yes (or to) and sets x to where that position starts.
template <class Stop>
int Walk(const TextStore& store, TextMetrics& metrics, int from, int to, int64_t* x, Stop&& stop) {
    if (from >= to)
        return from;
    const TextStore::Pieces pieces = store.Range(from, to);
    const int32_t* table = metrics.Table();
    int64_t at = *x;
    int pos = from;
    for (std::u16string_view piece : {pieces.First, pieces.Second}) {
        for (const char16_t c : piece) {
            const int32_t a = table[c];
            const int64_t next = a >= 0 ? at + a : LineGeometry::Next(at, c, metrics);
            if (stop(pos, at, next)) {
                *x = at;
                return pos;
            }
            at = next;
            ++pos;
        }
    }
    *x = at;
    return to;
}

int64_t Advance(const TextStore& store, TextMetrics& metrics, int from, int to, int64_t x) {
    Walk(store, metrics, from, to, &x, [](int, int64_t, int64_t) { return false; });
    return x;
}

} // namespace

LineGeometry::Line& LineGeometry::LineAt(int start) const {
    ++clock_;
    for (Line& line : lines_) {
        if (line.Start == start) {
            line.Used = clock_;
            return line;
        }
    }
    if (lines_.size() >= MaxLines) {
        auto oldest = std::min_element(lines_.begin(), lines_.end(),
                                       [](const Line& a, const Line& b) { return a.Used < b.Used; });
        lines_.erase(oldest);
    }
    Line line;
    line.Start = start;
    line.Checkpoints.push_back(0);
    line.Used = clock_;
    lines_.push_back(std::move(line));
    return lines_.back();
}

void LineGeometry::Extend(const TextStore& store, TextMetrics& metrics, Line& line, int pos) const {
    const size_t needed = static_cast<size_t>(pos - line.Start) / Stride + 1;
    while (line.Checkpoints.size() < needed) {
        const int from = line.Start + static_cast<int>(line.Checkpoints.size() - 1) * Stride;
        line.Checkpoints.push_back(Advance(store, metrics, from, from + Stride, line.Checkpoints.back()));
    }
}

void LineGeometry::Origin(const TextStore& store, TextMetrics& metrics, Line& line, int pos,
                          int* from, int64_t* x) const {
    Extend(store, metrics, line, pos);
    const int k = (pos - line.Start) / Stride;
    *from = line.Start + k * Stride;
    *x = line.Checkpoints[k];
    if (last_.Start == line.Start && last_.Pos <= pos && last_.Pos > *from) {
        *from = last_.Pos;
        *x = last_.X;
    }
}

int64_t LineGeometry::X(const TextStore& store, TextMetrics& metrics, int start, int pos) const {
    pos = std::clamp(pos, start, store.Length());
    if (pos == start)
        return 0;
    Line& line = LineAt(start);
    int from;
    int64_t x;
    Origin(store, metrics, line, pos, &from, &x);
    x = Advance(store, metrics, from, pos, x);
    last_.Start = start;
    last_.Pos = pos;
    last_.X = x;
    return x;
}

int LineGeometry::Hit(const TextStore& store, TextMetrics& metrics, int start, int end,
                      int64_t x) const {
    int64_t at = 0;
    int pos = Floor(store, metrics, start, end, x, &at);
    // The character at pos starts at or before x: x lies in its left or its right half.
    if (pos < end) {
        const int64_t next = Next(at, store.At(pos), metrics);
        if (at + next <= 2 * x)
            ++pos;
    }
    // Never between the halves of a surrogate pair.
    if (pos > start && pos < end && QChar::isHighSurrogate(store.At(pos - 1)) &&
        QChar::isLowSurrogate(store.At(pos)))
        --pos;
    return pos;
}

int LineGeometry::Floor(const TextStore& store, TextMetrics& metrics, int start, int end,
                        int64_t x, int64_t* xAt) const {
    end = std::clamp(end, start, store.Length());
    if (x < 0 || end == start) {
        *xAt = 0;
        return start;
    }
    Line& line = LineAt(start);
    // The checkpoints as far as they are below x (built on the way), then the walk from the
    // last of them.
    while (line.Checkpoints.back() <= x &&
           line.Start + static_cast<int>(line.Checkpoints.size()) * Stride <= end)
        Extend(store, metrics, line, line.Start + static_cast<int>(line.Checkpoints.size()) * Stride);
    const auto it = std::upper_bound(line.Checkpoints.begin(), line.Checkpoints.end(), x);
    const int k = it == line.Checkpoints.begin() ? 0 : static_cast<int>(it - line.Checkpoints.begin()) - 1;
    int64_t at = line.Checkpoints[k];
    int from = line.Start + k * Stride;
    if (from >= end) {
        *xAt = at; // only when end is a checkpoint itself
        return end;
    }
    // The answer is the first character (from an origin at or before x) whose end passes x.
    const int pos = Walk(store, metrics, from, end, &at,
                         [x](int, int64_t, int64_t after) { return after > x; });
    *xAt = at;
    return pos;
}

void LineGeometry::Edited(int at, int removed, int inserted) {
    const int delta = inserted - removed;
    for (auto it = lines_.begin(); it != lines_.end();) {
        Line& line = *it;
        if (at >= line.Start) {
            // Checkpoints up to the edit measured unchanged text.
            const size_t keep = static_cast<size_t>(at - line.Start) / Stride + 1;
            if (line.Checkpoints.size() > keep)
                line.Checkpoints.resize(keep);
        } else if (at + removed <= line.Start) {
            line.Start += delta; // the same characters, moved
        } else {
            it = lines_.erase(it);
            continue;
        }
        ++it;
    }
    if (at + removed <= last_.Start && at < last_.Start) {
        last_.Start += delta;
        last_.Pos += delta;
    } else if (at < last_.Pos) {
        last_.Start = -1;
    }
}

void LineGeometry::Clear() {
    lines_.clear();
    last_.Start = -1;
}

} // namespace dz
