#pragma once
// The hard lines of a text: for each line its length (line end included) and how many
// display lines word wrap makes of it, with the wrap's break offsets when there are several.
// Lines are kept in blocks with prefix sums over the blocks, so position <-> line and
// display line <-> line are O(log n + block size) and an edit touches one block.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace dz {

// The breaks of a wrapped line in 8 bytes: none, one kept in place (a line that wraps once,
// the most common case by far), or more in an array of their own.
class BreakList {
public:
    BreakList() = default;
    explicit BreakList(const std::vector<int32_t>& breaks) { Set(breaks.data(), breaks.size()); }
    BreakList(BreakList&& other) noexcept { std::swap(words_, other.words_); }
    BreakList& operator=(BreakList&& other) noexcept {
        if (this != &other) {
            reset();
            std::swap(words_, other.words_);
        }
        return *this;
    }
    BreakList& operator=(std::unique_ptr<std::vector<int32_t>> breaks) {
        reset();
        if (breaks)
            Set(breaks->data(), breaks->size());
        return *this;
    }
    BreakList& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    ~BreakList() { reset(); }

    explicit operator bool() const { return size() > 0; }
    size_t size() const {
        if (words_[0] == Inline)
            return 1;
        const int32_t* heap = Heap();
        return heap ? static_cast<size_t>(heap[0]) : 0;
    }
    const int32_t* begin() const { return words_[0] == Inline ? &words_[1] : Heap() ? Heap() + 1 : nullptr; }
    const int32_t* end() const { return begin() + size(); }
    int32_t operator[](size_t i) const { return begin()[i]; }
    void reset() {
        if (words_[0] != Inline)
            delete[] Heap();
        words_[0] = words_[1] = 0;
    }
    // The breaks as a vector of their own (empty: none), leaving the list empty.
    std::unique_ptr<std::vector<int32_t>> Take() {
        std::unique_ptr<std::vector<int32_t>> out;
        if (size() > 0)
            out = std::make_unique<std::vector<int32_t>>(begin(), end());
        reset();
        return out;
    }

private:
    // words_[0] == Inline: one break, in words_[1]. Otherwise the words hold a pointer (null:
    // none) to [count, break...]; an array's address never has Inline as its low word.
    static constexpr int32_t Inline = -1;
    int32_t* Heap() const {
        int32_t* p;
        std::memcpy(&p, words_, sizeof p);
        return p;
    }
    void Set(const int32_t* breaks, size_t n) {
        if (n == 0)
            return;
        if (n == 1) {
            words_[0] = Inline;
            words_[1] = breaks[0];
            return;
        }
        int32_t* p = new int32_t[n + 1];
        p[0] = static_cast<int32_t>(n);
        std::memcpy(p + 1, breaks, n * sizeof(int32_t));
        std::memcpy(words_, &p, sizeof p);
    }
    int32_t words_[2] = {0, 0};
};
static_assert(sizeof(int32_t*) == 2 * sizeof(int32_t), "a pointer fills the two words");

struct LineRecord {
    LineRecord() : Length(0), Stale(0), Display(1), Shaped(0) {}
    // Packed so that a record takes 16 bytes (a 100 MB text has over a million lines). Each
    // count has 31 bits: a line may be as long as the text, and wrapped one character a
    // display line it has as many display lines as characters. (Both fields read as int.)
    uint32_t Length : 31; // characters, CR LF included
    uint32_t Stale : 1;   // Display is an estimate
    uint32_t Display : 31; // display lines of this line (>= 1)
    uint32_t Shaped : 1;   // wrapped and drawn through a text layout
    // Offsets within the line at which display lines 2.. start; empty for one display line.
    BreakList Breaks;
};
static_assert(sizeof(LineRecord) <= 16, "a line record should stay small");

class LineIndex {
public:
    LineIndex();

    int Count() const { return lineCount_; }
    int TotalChars() const { return totalChars_; }
    int TotalDisplay() const { return totalDisplay_; }
    int StaleCount() const { return staleCount_; }

    // Rebuilding from scratch: Clear, Append every line, then Finish. The lines of a text's
    // second part may be appended to an index of their own (on another thread) and then moved
    // after the first part's lines with AppendIndex, before Finish.
    void Clear();
    void Append(int length, int display, bool stale);
    void AppendIndex(LineIndex&& rest);
    void Finish();

    const LineRecord& Line(int line) const;
    int LineStart(int line) const;
    int DisplayStart(int line) const;
    // The last line starting at or before pos (pos is clamped to the text).
    int LineAtChar(int pos, int* lineStart = nullptr) const;
    // The line holding display line d (clamped to the display lines).
    int LineAtDisplay(int d, int* displayStart = nullptr) const;

    // Replaces lines [first, first + count) by lines of the given lengths, all stale with one
    // display line until SetWrap gives them their wrap.
    void Replace(int first, int count, const std::vector<int32_t>& lengths);
    // Gives a line its wrap (breaks may be null for one display line).
    void SetWrap(int line, int display, bool stale, bool shaped,
                 std::unique_ptr<std::vector<int32_t>> breaks);
    // The longest line in characters, line end included.
    int LongestLine() const;
    // Forgets every line's wrap: each line gets display(contentLength) display lines (an
    // estimate) and is marked stale.
    template <class Fn>
    void ResetWrap(Fn&& display);
    // Takes a line's breaks away (for a re-wrap that reuses them); its count stays.
    std::unique_ptr<std::vector<int32_t>> TakeBreaks(int line);
    // The first stale line at or after line, or -1.
    int NextStale(int line) const;

    // Blocks of lines, for work shared between threads: ForBlockLines(first, end, fn) calls
    // fn(line, lineStart, record) for every line of blocks [first, end) and may change the
    // records' Display, Stale, Shaped and Breaks, but updates no sums: RecountBlocks over the
    // same blocks must follow once every thread is done. Ranges of blocks apart may be visited
    // at the same time.
    int BlockCount() const { return static_cast<int>(blocks_.size()); }
    template <class Fn>
    void ForBlockLines(int first, int end, Fn&& fn);
    void RecountBlocks(int first, int end);
    int BlockChars(int block) const { return blocks_[block].Chars; }

    // Visits the stale lines from line on, in order: fn(line, lineStart, record) may set the
    // record's Display, Stale and Breaks, and returns false to stop. The sums follow.
    template <class Fn>
    void ForStale(int line, Fn&& fn);

private:
    struct Block {
        std::vector<LineRecord> Lines;
        int Chars = 0;
        int Display = 0;
        int Stale = 0;
    };
    struct Fenwick {
        std::vector<int> Tree;
        void Build(const std::vector<int>& values);
        void Add(int index, int delta);
        int Prefix(int count) const; // sum of the first count values
        // Largest k with Prefix(k) <= target (0 <= k <= size).
        int Search(int target) const;
    };

    void Locate(int line, int* block, int* offset) const;
    void BlockChanged(int block);
    void Rebuild();
    void Normalise(int block);
    void Recount(Block& block);

    std::vector<Block> blocks_;
    Fenwick lines_, chars_, display_;
    int lineCount_ = 0, totalChars_ = 0, totalDisplay_ = 0, staleCount_ = 0;
};

template <class Fn>
void LineIndex::ResetWrap(Fn&& display) {
    int line = 0;
    for (Block& block : blocks_) {
        for (LineRecord& r : block.Lines) {
            const bool last = ++line == lineCount_;
            r.Display = display(last ? r.Length : r.Length - 2);
            r.Stale = true;
            r.Shaped = false;
            r.Breaks.reset();
        }
        Recount(block);
    }
    Rebuild();
}

template <class Fn>
void LineIndex::ForBlockLines(int first, int end, Fn&& fn) {
    int line = lines_.Prefix(first);
    int start = chars_.Prefix(first);
    for (int b = first; b < end; ++b) {
        for (LineRecord& r : blocks_[b].Lines) {
            fn(line++, start, r);
            start += r.Length;
        }
    }
}

template <class Fn>
void LineIndex::ForStale(int line, Fn&& fn) {
    if (staleCount_ == 0 || line >= lineCount_)
        return;
    int b, i;
    Locate(line, &b, &i);
    int lineNo = line - i;
    int start = chars_.Prefix(b);
    for (; b < static_cast<int>(blocks_.size()); ++b, i = 0) {
        Block& block = blocks_[b];
        const int n = static_cast<int>(block.Lines.size());
        if (block.Stale == 0) {
            lineNo += n;
            start += block.Chars;
            continue;
        }
        for (int k = 0; k < i; ++k)
            start += block.Lines[k].Length;
        bool go = true;
        for (int k = i; k < n; ++k) {
            LineRecord& r = block.Lines[k];
            if (r.Stale && go)
                go = fn(lineNo + k, start, r);
            start += r.Length;
        }
        lineNo += n;
        BlockChanged(b);
        if (!go)
            return;
    }
}

} // namespace dz
