/*
 * Turns positions within a line into x offsets and back without measuring from the line's start
 * each time. A remembered line holds checkpoints, the places where its runs start with the x
 * measured up to there, and queries add more only as far as they need. RunAt and RunAtX pick the
 * run for a position or an x; plain runs are then summed from the advance table, while runs that
 * need shaping are answered by a cached layout. Cached entries are found by position alone, so
 * each change of the text has to be passed to Edited, and a change of metrics calls for Clear.
 */
#include "platform/text/edit/model/LineGeometry.h"

#include <QChar>
#include <algorithm>
#include <string>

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
            // A negative entry means there is no fixed advance; Next then works out the new x from
            // the current one.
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

// Characters that belong to the cluster before them: a run never starts with one.
bool Continues(char16_t c) {
    return QChar::isLowSurrogate(c) || c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           QChar::isMark(c);
}

bool HoldsShaping(const TextStore& store, int from, int to) {
    const TextStore::Pieces pieces = store.Range(from, to);
    return FindNeedsShaping(pieces.First.data(), static_cast<int>(pieces.First.size())) >= 0 ||
           FindNeedsShaping(pieces.Second.data(), static_cast<int>(pieces.Second.size())) >= 0;
}

} // namespace

// Returns end itself when the text offers no cut before it. Extend relies on this to tell a cut
// the text made from one the caller's end made.
int LineGeometry::CutAfter(const TextStore& store, int from, int end) {
    if (end - from <= Stride)
        return end;
    const int target = from + Stride;
    // A plain character (a blank among them) followed by one that starts a cluster: shaping
    // never joins across it, and on plain text it is the target itself.
    const int near = static_cast<int>(std::min<long long>(end, 0LL + target + CutSearch));
    for (int c = target; c < near; ++c)
        if (!CharNeedsShaping(store.At(c - 1)) && !Continues(store.At(c)))
            return c;
    // The search already covered everything up to end, so the rest goes into one run.
    if (near == end)
        return end;
    // Text without such a place: a grapheme boundary at least.
    for (int c = target; c < end; ++c) {
        const char16_t before = store.At(c - 1);
        if (!Continues(store.At(c)) && !QChar::isHighSurrogate(before) && before != 0x200D)
            return c;
    }
    return end;
}

// The reference points into lines_, so it holds only until the next call, which may erase or move
// entries. When the cache is full, the entry with the lowest Used makes way.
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
    // This first checkpoint is never dropped: with it Within gives at least 1 for any position in
    // the line, and RunAt can subtract 1 without a check.
    line.Checkpoints.push_back({0, 0});
    line.Used = clock_;
    lines_.push_back(std::move(line));
    return lines_.back();
}

// Counts the checkpoints at or before end. With offsets 0, 100 and 210, an offset of 150 gives 2,
// so the run holding it is number 1; an offset of exactly 210 gives 3.
size_t LineGeometry::Within(const Line& line, int end) {
    const int offset = end - line.Start;
    return static_cast<size_t>(std::upper_bound(line.Checkpoints.begin(), line.Checkpoints.end(),
                                                offset, [](int o, const Checkpoint& c) {
                                                    return o < c.Offset;
                                                }) -
                               line.Checkpoints.begin());
}

// The cache keeps the layout and callers get a bare pointer, to be used before further lookups or
// edits can evict the run. The range is the whole key, so a run clipped by a different end gets a
// layout of its own.
const ShapedRun* LineGeometry::LayoutOf(const TextStore& store, TextMetrics& metrics, int from,
                                        int to) const {
    ++clock_;
    for (CachedRun& run : runs_) {
        if (run.From == from && run.To == to) {
            run.Used = clock_;
            return run.Layout.get();
        }
    }
    if (runs_.size() >= MaxRuns) {
        auto oldest = std::min_element(runs_.begin(), runs_.end(), [](const CachedRun& a,
                                                                      const CachedRun& b) {
            return a.Used < b.Used;
        });
        runs_.erase(oldest);
    }
    runs_.push_back({from, to, metrics.Shape(store.Copy(from, to - from)), clock_});
    return runs_.back().Layout.get();
}

LineGeometry::Run LineGeometry::Make(const TextStore& store, TextMetrics& metrics,
                                     const Line& line, size_t k, int end) const {
    Run run;
    run.From = line.Start + line.Checkpoints[k].Offset;
    run.X = line.Checkpoints[k].X;
    // A run between two checkpoints ends at the second, unless end comes first; past the last
    // checkpoint the cut still has to be found.
    run.To = k + 1 < line.Checkpoints.size()
                 ? std::min(end, line.Start + line.Checkpoints[k + 1].Offset)
                 : CutAfter(store, run.From, end);
    if (run.To > run.From && HoldsShaping(store, run.From, run.To))
        run.Shaped = LayoutOf(store, metrics, run.From, run.To);
    return run;
}

int64_t LineGeometry::EndX(const TextStore& store, TextMetrics& metrics, const Run& run) const {
    return run.Shaped ? run.X + run.Shaped->Width() : Advance(store, metrics, run.From, run.To, run.X);
}

bool LineGeometry::Extend(const TextStore& store, TextMetrics& metrics, Line& line, int end) const {
    const size_t k = line.Checkpoints.size() - 1;
    const Run run = Make(store, metrics, line, k, end);
    // A run that reaches end was perhaps cut short by it, so it is not recorded. Checkpoints thus
    // depend on the text alone and stay valid when the same line is asked about with another end.
    if (run.To >= end)
        return false;
    line.Checkpoints.push_back({run.To - line.Start, EndX(store, metrics, run)});
    return true;
}

LineGeometry::Run LineGeometry::RunAt(const TextStore& store, TextMetrics& metrics, int start,
                                      int end, int pos) const {
    end = std::clamp(end, start, store.Length());
    pos = std::clamp(pos, start, end);
    Line& line = LineAt(start);
    size_t k = Within(line, pos) - 1;
    // Only a position beyond the last checkpoint needs measuring; each pass adds one checkpoint
    // until one passes pos or the line ends.
    while (k + 1 == line.Checkpoints.size() && line.Start + line.Checkpoints[k].Offset < pos) {
        if (!Extend(store, metrics, line, end))
            break;
        // The run at k holds pos already. A pos exactly on a checkpoint belongs to the run
        // starting there, so then k moves on.
        if (line.Start + line.Checkpoints[k + 1].Offset > pos)
            break;
        ++k;
    }
    return Make(store, metrics, line, k, end);
}

LineGeometry::Run LineGeometry::RunAtX(const TextStore& store, TextMetrics& metrics, int start,
                                       int end, int64_t x) const {
    end = std::clamp(end, start, store.Length());
    Line& line = LineAt(start);
    size_t count = Within(line, end);
    // If some checkpoints lie beyond end, the line is already measured past it and the search
    // needs no more of them.
    if (count == line.Checkpoints.size())
        while (line.Checkpoints.back().X <= x && Extend(store, metrics, line, end))
            ++count;
    // Taken only after the loop above, since Extend may reallocate the checkpoints. The search
    // needs their X in ascending order.
    const auto first = line.Checkpoints.begin();
    const auto it = std::upper_bound(first, first + count, x, [](int64_t v, const Checkpoint& c) {
        return v < c.X;
    });
    const size_t k = it == first ? 0 : static_cast<size_t>(it - first) - 1;
    return Make(store, metrics, line, k, end);
}

int64_t LineGeometry::X(const TextStore& store, TextMetrics& metrics, int start, int end,
                        int pos) const {
    end = std::clamp(end, start, store.Length());
    pos = std::clamp(pos, start, end);
    if (pos == start)
        return 0;
    const Run run = RunAt(store, metrics, start, end, pos);
    if (run.Shaped)
        return run.X + run.Shaped->X(pos - run.From);
    int from = run.From;
    int64_t x = run.X;
    // Goes on from the last plain position measured if it lies in this run at or before pos, so
    // stepping forward through a line measures only the new characters.
    if (last_.Start == start && last_.Pos <= pos && last_.Pos > from) {
        from = last_.Pos;
        x = last_.X;
    }
    x = Advance(store, metrics, from, pos, x);
    last_.Start = start;
    last_.Pos = pos;
    last_.X = x;
    return x;
}

int LineGeometry::Floor(const TextStore& store, TextMetrics& metrics, const Run& run, int64_t x,
                        int64_t* xAt) const {
    int64_t at = run.X;
    // Positions inside a shaped run can't be found by adding up advances, so the run's start is
    // the answer there.
    if (run.Shaped || x < at) {
        *xAt = at;
        return run.From;
    }
    // The first character (from the run's start) whose end passes x.
    const int pos = Walk(store, metrics, run.From, run.To, &at,
                         [x](int, int64_t, int64_t after) { return after > x; });
    *xAt = at;
    return pos;
}

int LineGeometry::Hit(const TextStore& store, TextMetrics& metrics, int start, int end,
                      int64_t x) const {
    end = std::clamp(end, start, store.Length());
    if (x < 0 || end == start)
        return start;
    const Run run = RunAtX(store, metrics, start, end, x);
    if (run.Shaped)
        return std::clamp(run.From + run.Shaped->Hit(x - run.X), run.From, run.To);
    int64_t at = 0;
    int pos = Floor(store, metrics, run, x, &at);
    // The character at pos starts at or before x: x lies in its left or its right half.
    if (pos < run.To) {
        const int64_t next = Next(at, store.At(pos), metrics);
        // Compares x with the character's middle without halving. For a character from 10 to 18, x
        // = 14 gives 28 <= 28 and moves past it; x = 13 gives 28 <= 26 and stays before it.
        if (at + next <= 2 * x)
            ++pos;
    }
    // Never between the halves of a surrogate pair.
    if (pos > start && pos < end && QChar::isHighSurrogate(store.At(pos - 1)) &&
        QChar::isLowSurrogate(store.At(pos)))
        --pos;
    return pos;
}

// Returns -1 where no shaped run holds pos. Otherwise the clamp makes the result at least pos + 1,
// so a caller stepping forward makes progress.
int LineGeometry::NextCursor(const TextStore& store, TextMetrics& metrics, int start, int end,
                             int pos) const {
    if (pos < start || pos >= end)
        return -1;
    const Run run = RunAt(store, metrics, start, end, pos);
    if (!run.Shaped || pos >= run.To)
        return -1;
    return std::clamp(run.From + run.Shaped->NextCursor(pos - run.From), pos + 1, run.To);
}

int LineGeometry::PrevCursor(const TextStore& store, TextMetrics& metrics, int start, int end,
                             int pos) const {
    if (pos <= start || pos > end)
        return -1;
    // The run holding the character before pos is the one to ask: when pos is the first position
    // of a run, the step back lands in the run before.
    const Run run = RunAt(store, metrics, start, end, pos - 1);
    if (!run.Shaped)
        return -1;
    return std::clamp(run.From + run.Shaped->PrevCursor(pos - run.From), run.From, pos - 1);
}

// Adjusts the caches to an edit by position arithmetic alone, without reading the store.
void LineGeometry::Edited(int at, int removed, int inserted) {
    const int delta = inserted - removed;
    for (auto it = lines_.begin(); it != lines_.end();) {
        Line& line = *it;
        if (at >= line.Start) {
            // A checkpoint before the edit measured unchanged text, and its cut looked at the
            // characters on either side of it only.
            const size_t keep = std::max<size_t>(1, Within(line, at - 1));
            // With the line at 1000 and checkpoints at 0, 100 and 210, an edit at 1210 keeps the
            // first two, one at 1211 all three. An edit at the line's start keeps the first, which
            // holds for any text.
            if (line.Checkpoints.size() > keep)
                line.Checkpoints.resize(keep);
        } else if (at + removed <= line.Start) {
            line.Start += delta; // the same characters, moved
        } else {
            // The edit began before the line and removed characters past its start, so there is no
            // start left to move.
            it = lines_.erase(it);
            continue;
        }
        ++it;
    }
    for (auto it = runs_.begin(); it != runs_.end();) {
        // A layout covers its own characters only, so an insertion exactly at either edge leaves
        // it usable; an edit reaching inside drops it.
        if (it->To <= at) {
            ++it;
        } else if (it->From >= at + removed) {
            it->From += delta;
            it->To += delta;
            ++it;
        } else {
            it = runs_.erase(it);
        }
    }
    // The remembered x moves along with its line, or is dropped if the edit touched characters it
    // measured. An edit at or after last_.Pos leaves it valid.
    if (at + removed <= last_.Start && at < last_.Start) {
        last_.Start += delta;
        last_.Pos += delta;
    } else if (at < last_.Pos) {
        last_.Start = -1;
    }
}

void LineGeometry::Clear() {
    lines_.clear();
    runs_.clear();
    // No line starts at -1, so X measures from a checkpoint again.
    last_.Start = -1;
}

} // namespace dz
