/*
 * Finds lines by number, character position or display line in two steps: a Fenwick search over
 * per-block sums picks the block, then a linear scan ends inside it. Each block carries the sums
 * of its own records; three trees and the totals sum up the blocks. Small changes pass differences
 * to the trees, while a change in the number of blocks needs Rebuild, since the trees go by block
 * index. After Clear, Append and AppendIndex the trees are out of date, so queries must wait for
 * Finish.
 */
#include "platform/text/edit/model/LineIndex.h"

#include <cassert>

namespace dz {

namespace {
constexpr int MaxBlock = 256;
// A smaller block joins a neighbour only when both fit in MaxBlock, so one may stay below this: 20
// lines beside a block of 250 are left alone.
constexpr int MinBlock = 32;
} // namespace

// --- Fenwick tree over the blocks ------------------------------------------------------------

void LineIndex::Fenwick::Build(const std::vector<int>& values) {
    const int n = static_cast<int>(values.size());
    Tree.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        // Node i is complete when reached, as lower nodes have already passed their sums up, so
        // one pass is enough. Values 3, 1, 2 give nodes 3, 4, 2, and the sum of all three is node
        // 3 plus node 2: 2 + 4 = 6.
        Tree[i] += values[i - 1];
        const int parent = i + (i & -i);
        if (parent <= n)
            Tree[parent] += Tree[i];
    }
}

void LineIndex::Fenwick::Add(int index, int delta) {
    // index counts from 0 and the nodes from 1; adding the lowest set bit leads to the next node
    // whose range covers the value.
    for (int i = index + 1; i < static_cast<int>(Tree.size()); i += i & -i)
        Tree[i] += delta;
}

int LineIndex::Fenwick::Prefix(int count) const {
    int sum = 0;
    for (int i = count; i > 0; i -= i & -i)
        sum += Tree[i];
    return sum;
}

// Goes down by halving powers of two, taking a node when its whole sum fits in what is left of
// target. With values 3, 1, 2 and target 4 it takes node 2 (sum 4) and returns 2: a position on a
// boundary belongs to the block after it. A target at or past the total returns the size, one past
// the last block, so callers clamp. The values must not be negative.
int LineIndex::Fenwick::Search(int target) const {
    const int n = static_cast<int>(Tree.size()) - 1;
    int pos = 0;
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && Tree[pos + step] <= target) {
            pos += step;
            target -= Tree[pos];
        }
    }
    return pos;
}

// --- the index ----------------------------------------------------------------------------

LineIndex::LineIndex() {
    // An empty text still has one line, of length 0 and one display line; the lookups index
    // blocks_ without checking that there is one.
    Clear();
    Append(0, 1, false);
    Finish();
}

void LineIndex::Clear() {
    blocks_.clear();
    lineCount_ = totalChars_ = totalDisplay_ = staleCount_ = 0;
}

// Updates the block's sums only; the totals and trees wait for Finish. Blocks are filled to 128
// lines, half the maximum, so later insertions have room before a split.
void LineIndex::Append(int length, int display, bool stale) {
    if (blocks_.empty() || static_cast<int>(blocks_.back().Lines.size()) >= MaxBlock / 2) {
        blocks_.emplace_back();
        blocks_.back().Lines.reserve(MaxBlock / 2);
    }
    Block& block = blocks_.back();
    LineRecord record;
    record.Length = length;
    record.Display = display;
    record.Stale = stale;
    block.Lines.push_back(std::move(record));
    block.Chars += length;
    block.Display += display;
    block.Stale += stale;
}

// Moves whole blocks, so the cost does not depend on the lines in them. rest must have been
// cleared before its lines were appended, or the empty line its constructor makes comes along. Its
// totals and trees are left as they were.
void LineIndex::AppendIndex(LineIndex&& rest) {
    blocks_.reserve(blocks_.size() + rest.blocks_.size());
    for (Block& block : rest.blocks_)
        blocks_.push_back(std::move(block));
    rest.blocks_.clear();
}

void LineIndex::Finish() {
    if (blocks_.empty())
        Append(0, 1, false);
    Rebuild();
}

// Takes each block's own sums as correct, so a block whose records were changed directly must go
// through Recount first.
void LineIndex::Rebuild() {
    std::vector<int> lines, chars, display;
    lines.reserve(blocks_.size());
    chars.reserve(blocks_.size());
    display.reserve(blocks_.size());
    lineCount_ = totalChars_ = totalDisplay_ = staleCount_ = 0;
    for (const Block& b : blocks_) {
        lines.push_back(static_cast<int>(b.Lines.size()));
        chars.push_back(b.Chars);
        display.push_back(b.Display);
        lineCount_ += static_cast<int>(b.Lines.size());
        totalChars_ += b.Chars;
        totalDisplay_ += b.Display;
        staleCount_ += b.Stale;
    }
    lines_.Build(lines);
    chars_.Build(chars);
    display_.Build(display);
}

void LineIndex::RecountBlocks(int first, int end) {
    // With every block touched, one linear Rebuild replaces a tree update for each block.
    if (first == 0 && end == static_cast<int>(blocks_.size())) {
        for (Block& block : blocks_)
            Recount(block);
        Rebuild();
        return;
    }
    // Only Display and Stale change in a wrap: the sums take the differences.
    for (int b = first; b < end; ++b) {
        Block& block = blocks_[b];
        // The old sums must be read before Recount overwrites them; the trees need the difference.
        const int display = block.Display, stale = block.Stale;
        Recount(block);
        if (block.Display != display) {
            display_.Add(b, block.Display - display);
            totalDisplay_ += block.Display - display;
        }
        staleCount_ += block.Stale - stale;
    }
}

void LineIndex::Recount(Block& block) {
    block.Chars = block.Display = block.Stale = 0;
    for (const LineRecord& r : block.Lines) {
        block.Chars += r.Length;
        block.Display += r.Display;
        block.Stale += r.Stale;
    }
}

void LineIndex::Locate(int line, int* block, int* offset) const {
    // Blocks are never empty, so the search lands on the block that holds the line.
    int b = lines_.Search(line);
    if (b >= static_cast<int>(blocks_.size()))
        b = static_cast<int>(blocks_.size()) - 1;
    *block = b;
    *offset = line - lines_.Prefix(b);
}

const LineRecord& LineIndex::Line(int line) const {
    int b, i;
    Locate(line, &b, &i);
    return blocks_[b].Lines[i];
}

// Count() is a valid argument and gives the end of the text, so LineStart(line + 1) is the end of
// any line, the last included.
int LineIndex::LineStart(int line) const {
    if (line >= lineCount_)
        return totalChars_;
    int b, i;
    Locate(line, &b, &i);
    int start = chars_.Prefix(b);
    const std::vector<LineRecord>& lines = blocks_[b].Lines;
    for (int k = 0; k < i; ++k)
        start += lines[k].Length;
    return start;
}

int LineIndex::DisplayStart(int line) const {
    if (line >= lineCount_)
        return totalDisplay_;
    int b, i;
    Locate(line, &b, &i);
    int start = display_.Prefix(b);
    const std::vector<LineRecord>& lines = blocks_[b].Lines;
    for (int k = 0; k < i; ++k)
        start += lines[k].Display;
    return start;
}

int LineIndex::LineAtChar(int pos, int* lineStart) const {
    if (pos < 0)
        pos = 0;
    int b = chars_.Search(pos);
    const int last = static_cast<int>(blocks_.size()) - 1;
    if (b > last)
        b = last;
    int start = chars_.Prefix(b);
    int line = lines_.Prefix(b);
    const std::vector<LineRecord>& lines = blocks_[b].Lines;
    const int n = static_cast<int>(lines.size());
    int k = 0;
    while (k < n - 1 && start + lines[k].Length <= pos) {
        start += lines[k].Length;
        ++k;
    }
    if (lineStart)
        *lineStart = start;
    return line + k;
}

int LineIndex::LineAtDisplay(int d, int* displayStart) const {
    if (d < 0)
        d = 0;
    if (d >= totalDisplay_)
        d = totalDisplay_ - 1;
    int b = display_.Search(d);
    const int last = static_cast<int>(blocks_.size()) - 1;
    if (b > last)
        b = last;
    int start = display_.Prefix(b);
    int line = lines_.Prefix(b);
    const std::vector<LineRecord>& lines = blocks_[b].Lines;
    const int n = static_cast<int>(lines.size());
    int k = 0;
    while (k < n - 1 && start + lines[k].Display <= d) {
        start += lines[k].Display;
        ++k;
    }
    if (displayStart)
        *displayStart = start;
    return line + k;
}

// The lines to remove must exist: the removal walks on into the following blocks until count is
// used up. A first at or past the end adds after the last line.
void LineIndex::Replace(int first, int count, const std::vector<int32_t>& lengths) {
    int b, i;
    if (first >= lineCount_) {
        b = static_cast<int>(blocks_.size()) - 1;
        i = static_cast<int>(blocks_[b].Lines.size());
    } else {
        Locate(first, &b, &i);
    }
    // Holds the sums only, without the records, for the differences taken below once Recount has
    // overwritten them.
    const Block before = {{}, blocks_[b].Chars, blocks_[b].Display, blocks_[b].Stale};
    const int linesBefore = static_cast<int>(blocks_[b].Lines.size());

    // Remove the old lines, possibly spanning several blocks.
    int remaining = count;
    int lastBlock = b, eraseAt = i;
    while (remaining > 0) {
        Block& block = blocks_[lastBlock];
        const int available = static_cast<int>(block.Lines.size()) - eraseAt;
        const int n = remaining < available ? remaining : available;
        block.Lines.erase(block.Lines.begin() + eraseAt, block.Lines.begin() + eraseAt + n);
        remaining -= n;
        if (remaining > 0) {
            ++lastBlock;
            eraseAt = 0;
        }
    }
    // Insert the new ones where the old ones started.
    Block& target = blocks_[b];
    std::vector<LineRecord> fresh(lengths.size());
    for (size_t k = 0; k < lengths.size(); ++k) {
        fresh[k].Length = lengths[k];
        fresh[k].Display = 1;
        fresh[k].Stale = true;
    }
    // The records are moved, as each owns its breaks and cannot be copied.
    target.Lines.insert(target.Lines.begin() + i, std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));

    if (lastBlock == b) {
        const int n = static_cast<int>(target.Lines.size());
        // Replacing 1 line by 3 in a block of 100 leaves 102 and adds 2 to its line count in the
        // tree. A lone block may be smaller than MinBlock, having no neighbour to join.
        if (n > 0 && n <= MaxBlock && (n >= MinBlock || blocks_.size() == 1)) {
            // The common case: one block changed and stays within bounds.
            Recount(target);
            lines_.Add(b, n - linesBefore);
            chars_.Add(b, target.Chars - before.Chars);
            display_.Add(b, target.Display - before.Display);
            lineCount_ += n - linesBefore;
            totalChars_ += target.Chars - before.Chars;
            totalDisplay_ += target.Display - before.Display;
            staleCount_ += target.Stale - before.Stale;
            return;
        }
    } else {
        // Blocks b+1 .. lastBlock-1 are empty now; lastBlock keeps its tail.
        for (int k = lastBlock; k > b; --k)
            if (blocks_[k].Lines.empty())
                blocks_.erase(blocks_.begin() + k);
    }
    // Only the block where the change began and the one now after it can have changed; the blocks
    // emptied between them are gone.
    for (int k = b; k < static_cast<int>(blocks_.size()) && k <= b + 1; ++k)
        Recount(blocks_[k]);
    // The later block goes first: splitting or erasing block b would move it to another index.
    if (b + 1 < static_cast<int>(blocks_.size()))
        Normalise(b + 1);
    Normalise(b);
    Rebuild();
}

// Changes the blocks but not the trees, so the caller must Rebuild afterwards.
void LineIndex::Normalise(int b) {
    if (b >= static_cast<int>(blocks_.size()))
        return;
    Block& block = blocks_[b];
    const int n = static_cast<int>(block.Lines.size());
    if (n > MaxBlock) {
        // Split into pieces of half the maximum.
        std::vector<Block> pieces;
        // 300 lines become pieces of 128, 128 and 44.
        for (int start = 0; start < n; start += MaxBlock / 2) {
            const int end = start + MaxBlock / 2 < n ? start + MaxBlock / 2 : n;
            Block piece;
            piece.Lines.reserve(end - start);
            for (int k = start; k < end; ++k)
                piece.Lines.push_back(std::move(block.Lines[k]));
            Recount(piece);
            pieces.push_back(std::move(piece));
        }
        blocks_.erase(blocks_.begin() + b);
        blocks_.insert(blocks_.begin() + b, std::make_move_iterator(pieces.begin()),
                       std::make_move_iterator(pieces.end()));
        return;
    }
    if (n == 0) {
        if (blocks_.size() > 1)
            blocks_.erase(blocks_.begin() + b);
        else {
            // The text always has one line; the caller inserts it.
        }
        return;
    }
    if (n < MinBlock && blocks_.size() > 1) {
        const int neighbour = b + 1 < static_cast<int>(blocks_.size()) ? b + 1 : b - 1;
        Block& other = blocks_[neighbour];
        if (static_cast<int>(other.Lines.size()) + n <= MaxBlock) {
            // The lower block is kept and the higher one appended to it, so the lines stay in
            // order whichever neighbour was chosen.
            const int keep = neighbour < b ? neighbour : b;
            const int drop = neighbour < b ? b : neighbour;
            Block& into = blocks_[keep];
            Block& from = blocks_[drop];
            into.Lines.insert(into.Lines.end(), std::make_move_iterator(from.Lines.begin()),
                              std::make_move_iterator(from.Lines.end()));
            Recount(into);
            blocks_.erase(blocks_.begin() + drop);
        }
    }
}

void LineIndex::SetWrap(int line, int display, bool stale, bool shaped,
                        std::unique_ptr<std::vector<int32_t>> breaks) {
    int b, i;
    Locate(line, &b, &i);
    Block& block = blocks_[b];
    LineRecord& r = block.Lines[i];
    // Both differences are taken before the record is overwritten. A line going from an estimate
    // of 3 display lines to a wrap of 5 adds 2 to the sums, and one that keeps its count costs no
    // tree update.
    const int displayDelta = display - r.Display;
    const int staleDelta = int(stale) - int(r.Stale);
    r.Display = display;
    r.Stale = stale;
    r.Shaped = shaped;
    r.Breaks = std::move(breaks);
    if (displayDelta) {
        block.Display += displayDelta;
        totalDisplay_ += displayDelta;
        display_.Add(b, displayDelta);
    }
    block.Stale += staleDelta;
    staleCount_ += staleDelta;
}

int LineIndex::LongestLine() const {
    int longest = 0;
    for (const Block& block : blocks_)
        for (const LineRecord& r : block.Lines)
            longest = r.Length > longest ? r.Length : longest;
    return longest;
}

// Called after records were changed in place: the block still has its old sums, which makes the
// differences possible. Line lengths must not have changed, as the character tree is not updated.
void LineIndex::BlockChanged(int b) {
    Block& block = blocks_[b];
    const int display = block.Display, stale = block.Stale;
    Recount(block);
    if (block.Display != display) {
        display_.Add(b, block.Display - display);
        totalDisplay_ += block.Display - display;
    }
    staleCount_ += block.Stale - stale;
}

// Until SetWrap is called, the record may claim several display lines while having no breaks.
std::unique_ptr<std::vector<int32_t>> LineIndex::TakeBreaks(int line) {
    int b, i;
    Locate(line, &b, &i);
    return blocks_[b].Lines[i].Breaks.Take();
}

int LineIndex::NextStale(int line) const {
    if (staleCount_ == 0 || line >= lineCount_)
        return -1;
    int b, i;
    Locate(line < 0 ? 0 : line, &b, &i);
    // The number of the first line in block b, so that base + k is the line at k. From the second
    // block on the scan starts at offset 0, and blocks with no stale line are passed over by their
    // size.
    int base = line < 0 ? 0 : line - i;
    for (; b < static_cast<int>(blocks_.size()); ++b, i = 0) {
        const Block& block = blocks_[b];
        if (block.Stale) {
            for (int k = i; k < static_cast<int>(block.Lines.size()); ++k)
                if (block.Lines[k].Stale)
                    return base + k;
        }
        base += static_cast<int>(block.Lines.size());
    }
    return -1;
}

} // namespace dz
