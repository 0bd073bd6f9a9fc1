#pragma once
// The characters of a text area, kept in blocks of up to about 64 Ki characters. A block keeps
// one byte per character while all of its characters are ASCII or lie in one window of 128
// (U+0080..U+00FF for Latin-1, most logs, code and data; U+0400..U+047F for Russian, and so on
// for one script at a time), and is widened to UTF-16 units when an edit or the file brings a
// character that does not fit; the rest of the text stays as it is. A block may also borrow its characters,
// read-only, from memory that something else keeps alive (a mapping of the file the text was
// read from); the first edit within it copies it.
//
// Positions are ints: a store holds at most INT_MAX characters.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

// What borrowed characters live in, when it can let their memory go between uses and still
// give the same characters when they are read again (a mapping of a file).
class TextLender {
public:
    virtual ~TextLender() = default;
    // The characters [from, from + size) are not needed for now.
    virtual void Unload(const uint8_t* from, size_t size) const = 0;
};

class TextStore {
public:
    // The size of the blocks a text is cut into when it is built; an edit lets a block grow to
    // MaxBlockChars before it is cut again.
    static constexpr int BlockChars = 1 << 16;
    static constexpr int MaxBlockChars = 1 << 17;

    TextStore() = default;
    // A store of smaller blocks (tests): blockChars a block is built with, twice that at most.
    explicit TextStore(int blockChars) : blockChars_(blockChars), maxBlockChars_(2 * blockChars) {}
    TextStore(TextStore&&) noexcept = default;
    TextStore& operator=(TextStore&&) noexcept = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;
    // A store of the same text: owned blocks copied as they are kept (a byte a character where
    // they are narrow), borrowed ones borrowed again.
    TextStore Clone() const;

    int Length() const { return length_; }
    char16_t At(int pos) const;

    // Replaces the whole text.
    void Assign(std::u16string_view text);
    // Replaces [start, start + removed) by text; the range must lie within the text. When
    // memory runs out (std::bad_alloc) the text is left as it was.
    void Replace(int start, int removed, std::u16string_view text);

    std::u16string Copy(int start, int count) const;
    void CopyTo(int start, int count, char16_t* out) const;
    // The whole text; the store is left as it was.
    std::u16string Text() const { return Copy(0, Length()); }
    bool SameText(const TextStore& other) const;

    // [start, end) as at most two contiguous pieces of UTF-16 units. Where the range lies in
    // one or two wide blocks the pieces are the store's own; otherwise the range is widened
    // into Own (or into the scratch given) and First holds all of it. Meant for ranges of a
    // line's size: a scan over much of the text goes through ForEachRun.
    struct Pieces {
        std::u16string_view First;
        std::u16string_view Second;
        std::vector<char16_t> Own;
    };
    Pieces Range(int start, int end) const;
    Pieces Range(int start, int end, std::vector<char16_t>& scratch) const;

    // Calls fn(chars, count, pos) for each stored run of [start, end) in order, chars being a
    // const uint8_t* (one byte a character, the character's code) or a const char16_t*.
    template <class Fn>
    void ForEachRun(int start, int end, Fn&& fn) const;

    // --- building a text block by block (the loader) ------------------------------------------
    // Appends characters given one byte each, borrowed: they must stay readable and unchanged
    // for as long as the store lives (see Keep).
    void AppendBorrowed(const uint8_t* chars, int count);
    // Appends UTF-16 units, kept one byte each where a block's units all fit.
    void AppendUnits(const char16_t* units, size_t count);
    // Appends another store's text (its blocks are taken over, and what keeps them alive).
    void Append(TextStore&& tail);
    // Keeps owner alive as long as the store (what borrowed characters live in).
    void Keep(std::shared_ptr<const void> owner) { keep_.push_back(std::move(owner)); }
    // The same for a lender, which is also asked to let memory go (UnloadBorrowed).
    void Keep(std::shared_ptr<const TextLender> lender);
    // Lets the memory of the borrowed characters in [start, end) go until they are read again:
    // a pass over much of the text calls it behind itself, so the text read through does not
    // stay resident in the process.
    void UnloadBorrowed(int start, int end) const;

    // Tests: asked before the memory of a block is taken; when it answers true the store
    // throws std::bad_alloc there, as a failed allocation would.
    static inline bool (*RefuseBlock)(size_t bytes) = nullptr;

    // Drops spare room left in blocks by edits (after a large edit, say).
    void Release();
    // The memory the characters take (blocks owned; borrowed ones not counted).
    size_t OwnedBytes() const;
    int BlockCount() const { return static_cast<int>(blocks_.size()); }
    // Whether every block keeps one byte a character (tests).
    int WideBlockCount() const;

private:
    struct Block {
        int Start = 0;  // position of its first character
        int Length = 0;
        int Room = 0;   // characters the owned buffer holds; 0: borrowed
        bool Wide = false;
        // A narrow block's window: bytes 0x80..0xFF stand for High..High + 0x7F (bytes below
        // 0x80 for themselves); 0x80 makes every byte its own character (Latin-1).
        char16_t High = 0x80;
        const uint8_t* Borrowed = nullptr;
        std::unique_ptr<uint8_t[]> Bytes;   // owned, one byte a character
        std::unique_ptr<char16_t[]> Units;  // owned, wide
        const uint8_t* Narrow() const { return Bytes ? Bytes.get() : Borrowed; }
    };
    // The block holding pos (the last one for pos == Length()).
    size_t BlockAt(int pos) const;
    // Makes block b owned with room for at least room characters, wide when wide is set.
    void Own(Block& b, int room, bool wide);
    // Whether narrow block b can take units as they are (its window set where it had none).
    static bool TakesNarrow(Block& b, const char16_t* units, size_t count);
    // A new owned block holding units.
    static Block MakeBlock(const char16_t* units, int count, int room);
    static void CopyOut(const Block& b, int from, int count, char16_t* out);
    // Merges the blocks around [first, last] with their neighbours where both are small.
    void MergeSmall(size_t first, size_t last);
    void TryMergeSmall(size_t first, size_t last);
    // Throws std::bad_alloc where RefuseBlock refuses bytes.
    static void TakeMemory(size_t bytes);
    void Renumber(size_t from);

    // The room an owned block of n characters is given: a little more, for the edits that follow.
    int RoomFor(int n) const;

    int blockChars_ = BlockChars;
    int maxBlockChars_ = MaxBlockChars;
    std::vector<Block> blocks_;
    int length_ = 0;
    std::vector<std::shared_ptr<const void>> keep_;
    std::vector<const TextLender*> lenders_; // kept alive by keep_
};

template <class Fn>
void TextStore::ForEachRun(int start, int end, Fn&& fn) const {
    if (start >= end)
        return;
    for (size_t i = BlockAt(start); i < blocks_.size() && blocks_[i].Start < end; ++i) {
        const Block& b = blocks_[i];
        const int from = std::max(start, b.Start) - b.Start;
        const int to = std::min(end, b.Start + b.Length) - b.Start;
        if (to <= from)
            continue;
        if (b.Wide) {
            fn(static_cast<const char16_t*>(b.Units.get() + from), to - from, b.Start + from);
        } else if (b.High == 0x80) {
            fn(static_cast<const uint8_t*>(b.Narrow() + from), to - from, b.Start + from);
        } else {
            // Bytes of another window reach fn as the characters they stand for.
            char16_t units[1024];
            const uint8_t* p = b.Narrow();
            const char16_t shift = b.High - 0x80;
            for (int at = from; at < to;) {
                const int n = std::min(to - at, 1024);
                for (int i = 0; i < n; ++i)
                    units[i] = p[at + i] < 0x80 ? p[at + i] : char16_t(p[at + i] + shift);
                fn(static_cast<const char16_t*>(units), n, b.Start + at);
                at += n;
            }
        }
    }
}

} // namespace dz
