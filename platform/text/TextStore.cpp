/*
 * Holds a long text as a list of blocks, each storing its characters as bytes, as UTF-16 units, or
 * as borrowed bytes with Room 0. A narrow byte under 0x80 is ASCII; a higher one is an offset into
 * the block's 128-character window, High. Reads find a block by binary search on Start and widen
 * what they copy. Edits choose the representation first, get memory through Own or MakeBlock, then
 * change the list, after which Renumber restores the Start values and length_. Borrowed bytes must
 * outlive the blocks pointing at them, which is what the owners passed to Keep are for.
 */
#include "platform/text/TextStore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace dz {

namespace {

constexpr char16_t Latin1 = 0x80; // the window in which a byte is its own character

// Whether every unit of p[0, n) has a byte in the window starting at high.
bool Fits(const char16_t* p, size_t n, char16_t high) {
    // For the Latin-1 window the units are ORed together: any unit of 0x100 or more leaves a bit
    // above the low eight, so one comparison at the end decides.
    if (high == Latin1) {
        char16_t all = 0;
        for (size_t i = 0; i < n; ++i)
            all |= p[i];
        return all < 0x100;
    }
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80 && (p[i] < high || p[i] - high >= 0x80))
            return false;
    return true;
}

// A window that every unit of p[0, n) fits in (Latin-1 where it will do), or 0.
char16_t WindowFor(const char16_t* p, size_t n) {
    char16_t least = 0xFFFF, most = 0;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < 0x80)
            continue;
        any = true;
        least = std::min(least, p[i]);
        most = std::max(most, p[i]);
    }
    // Text of ASCII alone lands here too, as does an empty run, so 0 is returned only for text
    // that really needs two bytes a character.
    if (!any || most < 0x100)
        return Latin1;
    // A window spans 128 characters, and one that starts at 0x100 or above cannot also hold 0x80
    // to 0xFF. A single U+00AB among Cyrillic letters therefore makes the run wide.
    if (least < 0x100 || most - least >= 0x80)
        return 0;
    const char16_t aligned = least & ~char16_t(0x7F); // windows of a script stay put
    // For U+0410 to U+044F the aligned start 0x400 covers everything and is used. For U+0470 to
    // U+0490 it does not (0x490 - 0x400 is 0x90), so the window starts at 0x470 itself.
    return most - aligned < 0x80 ? aligned : least;
}

bool HasHighBytes(const uint8_t* p, int n) {
    uint8_t all = 0;
    for (int i = 0; i < n; ++i)
        all |= p[i];
    return all >= 0x80;
}

void Widen(const uint8_t* p, size_t n, char16_t high, char16_t* out) {
    if (high == Latin1) {
        for (size_t i = 0; i < n; ++i)
            out[i] = p[i];
        return;
    }
    const char16_t shift = high - 0x80;
    for (size_t i = 0; i < n; ++i)
        out[i] = p[i] < 0x80 ? p[i] : char16_t(p[i] + shift);
}

// The inverse of Widen. With high 0x400 the shift is 0x380, so U+0410 is stored as 0x90 and
// widened back to 0x410. The units must already fit the window, since the cast would silently drop
// the upper bits of others.
void Narrow(const char16_t* p, size_t n, char16_t high, uint8_t* out) {
    const char16_t shift = high - 0x80;
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(p[i] < 0x80 ? p[i] : p[i] - shift);
}

} // namespace

int TextStore::RoomFor(int n) const {
    // Slack of an eighth, or of 256 characters (blockChars_ if that is smaller), lets later typing
    // go in without a new allocation. For n = 4000 that is 4500, unless maxBlockChars_ is lower;
    // the result is never below n itself.
    return std::max(n, std::min(maxBlockChars_, n + std::max(std::min(256, blockChars_), n / 8)));
}

size_t TextStore::BlockAt(int pos) const {
    // The last block starting at or before pos.
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), pos,
                                     [](int p, const Block& b) { return p < b.Start; });
    // A position at or past the end gives the last block, which lets Replace insert at the end of
    // the text. An empty list also gives 0, so callers must rule that out before indexing.
    return it == blocks_.begin() ? 0 : static_cast<size_t>(it - blocks_.begin()) - 1;
}

// The position must lie within the text; nothing here checks it.
char16_t TextStore::At(int pos) const {
    const Block& b = blocks_[BlockAt(pos)];
    const int o = pos - b.Start;
    if (b.Wide)
        return b.Units[o];
    const uint8_t c = b.Narrow()[o];
    return c < 0x80 ? c : char16_t(b.High + (c - 0x80));
}

void TextStore::CopyOut(const Block& b, int from, int count, char16_t* out) {
    if (count <= 0)
        return;
    if (b.Wide)
        std::memcpy(out, b.Units.get() + from, count * sizeof(char16_t));
    else
        Widen(b.Narrow() + from, count, b.High, out);
}

void TextStore::CopyTo(int start, int count, char16_t* out) const {
    const int end = start + count;
    // An empty or negative range starts at blocks_.size(), so BlockAt's result is not used and
    // nothing is written.
    for (size_t i = start < end ? BlockAt(start) : blocks_.size(); i < blocks_.size() && blocks_[i].Start < end; ++i) {
        const Block& b = blocks_[i];
        const int from = std::max(start, b.Start) - b.Start;
        const int to = std::min(end, b.Start + b.Length) - b.Start;
        CopyOut(b, from, to - from, out);
        out += std::max(0, to - from);
    }
}

std::u16string TextStore::Copy(int start, int count) const {
    // A count that runs past the end leaves the rest of the string as zero units, because CopyTo
    // stops at the last block.
    std::u16string out(static_cast<size_t>(std::max(0, count)), u'\0');
    CopyTo(start, count, out.data());
    return out;
}

bool TextStore::SameText(const TextStore& other) const {
    if (length_ != other.length_)
        return false;
    // Compares characters and not blocks, since equal texts may be cut or stored differently.
    // Copying 16384 units at a time keeps the temporary strings small however long the texts are.
    constexpr int Window = 1 << 14;
    std::u16string a, b;
    for (int at = 0, n = 0; at < length_; at += n) {
        n = std::min(Window, length_ - at);
        a = Copy(at, n);
        b = other.Copy(at, n);
        if (a != b)
            return false;
    }
    return true;
}

TextStore::Pieces TextStore::Range(int start, int end) const {
    Pieces pieces;
    std::vector<char16_t> scratch;
    Pieces viewed = Range(start, end, scratch);
    // Pieces that point straight into the blocks are returned as they are, and hold only until the
    // store changes. Only a copied range needs its buffer carried along in the result.
    if (scratch.empty() || viewed.First.data() != scratch.data())
        return viewed;
    pieces.Own = std::move(scratch); // the vector's buffer moves with it
    pieces.First = {pieces.Own.data(), viewed.First.size()};
    return pieces;
}

TextStore::Pieces TextStore::Range(int start, int end, std::vector<char16_t>& scratch) const {
    Pieces pieces;
    if (start >= end)
        return pieces;
    const size_t i = BlockAt(start);
    const Block& b = blocks_[i];
    // Only wide blocks can be viewed directly, as narrow bytes have to be widened first. A range
    // within one wide block, or across two neighbouring ones, is returned without copying;
    // anything else goes through scratch. The range must end within the text, or blocks_[i + 1]
    // may not exist.
    if (b.Wide) {
        const int inFirst = std::min(end, b.Start + b.Length) - start;
        pieces.First = {b.Units.get() + (start - b.Start), size_t(inFirst)};
        if (start + inFirst == end)
            return pieces;
        const Block& next = blocks_[i + 1];
        if (next.Wide && end <= next.Start + next.Length) {
            pieces.Second = {next.Units.get(), size_t(end - next.Start)};
            return pieces;
        }
        pieces.First = {};
    }
    scratch.resize(size_t(end - start));
    CopyTo(start, end - start, scratch.data());
    pieces.First = {scratch.data(), scratch.size()};
    return pieces;
}

// Gives the block memory of its own with at least the given room, keeping its text. This is also
// how a borrowed block becomes editable. A wide block is never narrowed here, whatever is asked.
// The new buffer is allocated before any field changes, so a failed allocation leaves the block as
// it was.
void TextStore::Own(Block& b, int room, bool wide) {
    room = std::max(room, b.Length);
    if (b.Room >= room && (b.Wide || !wide))
        return;
    TakeMemory(size_t(room) * (wide || b.Wide ? sizeof(char16_t) : 1));
    if (wide || b.Wide) {
        std::unique_ptr<char16_t[]> units(new char16_t[room]);
        // Must run while Wide and High still describe the old storage, since CopyOut reads the
        // block through them.
        CopyOut(b, 0, b.Length, units.get());
        b.Units = std::move(units);
        b.Bytes.reset();
        b.Wide = true;
    } else {
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[room]);
        if (b.Length > 0)
            std::memcpy(bytes.get(), b.Narrow(), b.Length);
        b.Bytes = std::move(bytes);
    }
    b.Borrowed = nullptr;
    b.Room = room;
}

bool TextStore::TakesNarrow(Block& b, const char16_t* units, size_t count) {
    if (Fits(units, count, b.High))
        return true;
    // A block of ASCII alone may still take another window.
    const char16_t high = WindowFor(units, count);
    if (high == 0 || HasHighBytes(b.Narrow(), b.Length))
        return false;
    // Bytes under 0x80 mean the same in every window, so moving High changes no text already in
    // the block. An ASCII block given its first Cyrillic letters stays narrow this way.
    b.High = high;
    return true;
}

TextStore::Block TextStore::MakeBlock(const char16_t* units, int count, int room) {
    // Asks for two bytes a character before the representation is known, so a block that turns out
    // narrow takes half of what was asked for.
    TakeMemory(size_t(std::max(room, count)) * sizeof(char16_t));
    Block b;
    b.Length = count;
    b.Room = std::max(room, count);
    b.High = WindowFor(units, count);
    b.Wide = b.High == 0;
    // 0 is only WindowFor's sign for no window; a wide block gets an ordinary High in its place.
    if (b.Wide)
        b.High = Latin1;
    if (b.Wide) {
        b.Units.reset(new char16_t[b.Room]);
        std::memcpy(b.Units.get(), units, count * sizeof(char16_t));
    } else {
        b.Bytes.reset(new uint8_t[b.Room]);
        Narrow(units, count, b.High, b.Bytes.get());
    }
    return b;
}

// Recomputes Start from this index on, and length_ with it. The blocks before it must already be
// numbered correctly.
void TextStore::Renumber(size_t from) {
    int start = from == 0 ? 0 : blocks_[from - 1].Start + blocks_[from - 1].Length;
    for (size_t i = from; i < blocks_.size(); ++i) {
        blocks_[i].Start = start;
        start += blocks_[i].Length;
    }
    length_ = start;
}

TextStore TextStore::Clone() const {
    TextStore copy(blockChars_);
    copy.keep_ = keep_;
    copy.lenders_ = lenders_;
    copy.length_ = length_;
    copy.blocks_.reserve(blocks_.size());
    for (const Block& b : blocks_) {
        Block c;
        c.Start = b.Start;
        c.Length = b.Length;
        c.Wide = b.Wide;
        c.High = b.High;
        if (b.Room == 0) {
            // The clone points at the same lent bytes, which is why keep_ was copied: either store
            // may go first without taking them from the other.
            c.Borrowed = b.Borrowed;
        } else {
            c.Room = RoomFor(b.Length);
            if (b.Wide) {
                c.Units.reset(new char16_t[c.Room]);
                std::memcpy(c.Units.get(), b.Units.get(), b.Length * sizeof(char16_t));
            } else {
                c.Bytes.reset(new uint8_t[c.Room]);
                std::memcpy(c.Bytes.get(), b.Bytes.get(), b.Length);
            }
        }
        copy.blocks_.push_back(std::move(c));
    }
    copy.maxBlockChars_ = maxBlockChars_;
    return copy;
}

void TextStore::Keep(std::shared_ptr<const TextLender> lender) {
    // The raw pointer has to be taken before the move on the next line empties lender.
    lenders_.push_back(lender.get());
    keep_.push_back(std::move(lender));
}

void TextStore::UnloadBorrowed(int start, int end) const {
    if (lenders_.empty() || start >= end)
        return;
    for (size_t i = BlockAt(start); i < blocks_.size() && blocks_[i].Start < end; ++i) {
        const Block& b = blocks_[i];
        // Blocks with memory of their own have nothing to give back to a lender.
        if (b.Room != 0)
            continue;
        // Stretches of neighbouring borrowed blocks go as one.
        const uint8_t* from = b.Borrowed + (std::max(start, b.Start) - b.Start);
        size_t size = static_cast<size_t>(std::min(end, b.Start + b.Length) - std::max(start, b.Start));
        while (i + 1 < blocks_.size() && blocks_[i + 1].Start < end && blocks_[i + 1].Room == 0 &&
               blocks_[i + 1].Borrowed == from + size) {
            ++i;
            size += static_cast<size_t>(std::min(end, blocks_[i].Start + blocks_[i].Length) - blocks_[i].Start);
        }
        // Nothing here matches a stretch to the lender it came from, so each lender is told of
        // every stretch.
        for (const TextLender* lender : lenders_)
            lender->Unload(from, size);
    }
}

void TextStore::Assign(std::u16string_view text) {
    // The old blocks go before the text is read, so text must not be a view into this same store.
    blocks_.clear();
    keep_.clear();
    lenders_.clear();
    length_ = 0;
    AppendUnits(text.data(), text.size());
    Release();
}

void TextStore::AppendUnits(const char16_t* units, size_t count) {
    if (count > size_t(INT32_MAX - length_))
        throw std::length_error("text store");
    // The last block is filled up first, so text given in pieces still makes whole blocks.
    if (!blocks_.empty() && blocks_.back().Room > 0 && blocks_.back().Length < blockChars_ && count > 0) {
        // With blocks of 8, appending 20 units gives 8, 8 and 4; a further 6 put 4 into the last
        // block and 2 into a new one. Borrowed blocks have Room 0 and are not filled up, which
        // would mean copying them.
        Block& last = blocks_.back();
        const int take = static_cast<int>(std::min<size_t>(count, size_t(blockChars_ - last.Length)));
        // One character outside the window turns the whole block wide, including the text already
        // in it.
        const bool wide = last.Wide || !TakesNarrow(last, units, take);
        Own(last, blockChars_, wide);
        if (last.Wide)
            std::memcpy(last.Units.get() + last.Length, units, take * sizeof(char16_t));
        else
            Narrow(units, take, last.High, last.Bytes.get() + last.Length);
        last.Length += take;
        length_ += take;
        units += take;
        count -= take;
    }
    while (count > 0) {
        const int take = static_cast<int>(std::min<size_t>(count, size_t(blockChars_)));
        // A short block still gets room for a full one, so the next pieces fill it without
        // reallocating. Release gives back what stays unused.
        Block b = MakeBlock(units, take, take < blockChars_ ? blockChars_ : take);
        b.Start = length_;
        length_ += take;
        blocks_.push_back(std::move(b));
        units += take;
        count -= take;
    }
}

void TextStore::AppendBorrowed(const uint8_t* chars, int count) {
    if (count > INT32_MAX - length_)
        throw std::length_error("text store");
    while (count > 0) {
        const int take = std::min(count, blockChars_);
        Block b;
        b.Start = length_;
        b.Length = take;
        // Only the pointer is stored and Room stays 0, the mark of a borrowed block. The caller
        // must keep the bytes alive, as the loader does by passing a lender to Keep once reading
        // is done.
        b.Borrowed = chars;
        blocks_.push_back(std::move(b));
        length_ += take;
        chars += take;
        count -= take;
    }
}

void TextStore::Append(TextStore&& tail) {
    if (tail.length_ > INT32_MAX - length_)
        throw std::length_error("text store");
    const size_t from = blocks_.size();
    for (Block& b : tail.blocks_)
        blocks_.push_back(std::move(b));
    for (auto& owner : tail.keep_)
        keep_.push_back(std::move(owner));
    lenders_.insert(lenders_.end(), tail.lenders_.begin(), tail.lenders_.end());
    tail.blocks_.clear();
    tail.keep_.clear();
    tail.lenders_.clear();
    tail.length_ = 0;
    // The moved blocks still count their Start from the beginning of tail.
    Renumber(from);
}

// Expects start and removed to lie within the text, and text not to view this store, whose buffers
// are moved or freed during the edit.
void TextStore::Replace(int start, int removed, std::u16string_view text) {
    const int count = static_cast<int>(text.size());
    if (count > INT32_MAX - (length_ - removed))
        throw std::length_error("text store");
    if (blocks_.empty()) {
        AppendUnits(text.data(), text.size());
        return;
    }
    const int end = start + removed;
    const size_t b0 = BlockAt(start);
    // The block where the removed range ends: the one before a block starting at end.
    size_t b1 = removed == 0 ? b0 : BlockAt(end);
    // With blocks at 0 and 100, removing 50 to 99 ends at 100, which BlockAt places in the second
    // block. Stepping back leaves that block alone and lets the edit happen inside the first.
    if (b1 > b0 && blocks_[b1].Start == end)
        --b1;

    // Within one block that stays small enough: edited where it is.
    if (b0 == b1 && blocks_[b0].Length - removed + count <= maxBlockChars_) {
        Block& b = blocks_[b0];
        const int o = start - b.Start;
        const int newLength = b.Length - removed + count;
        const bool wide = b.Wide || !TakesNarrow(b, text.data(), text.size());
        // Own copies the whole old text, so the offsets below hold for the new buffer as well as
        // the old one.
        if (newLength > b.Room || b.Room == 0 || wide != b.Wide)
            Own(b, RoomFor(newLength), wide);
        const int tail = b.Length - o - removed;
        if (b.Wide) {
            char16_t* p = b.Units.get();
            // The tail moves before the new text is written, which would otherwise overwrite it
            // when the text grows. The ranges can overlap, hence memmove.
            std::memmove(p + o + count, p + o + removed, tail * sizeof(char16_t));
            if (count)
                std::memcpy(p + o, text.data(), count * sizeof(char16_t));
        } else {
            uint8_t* p = b.Bytes.get();
            std::memmove(p + o + count, p + o + removed, tail);
            Narrow(text.data(), count, b.High, p + o);
        }
        b.Length = newLength;
        // An emptied block is dropped, but the last one left stays, so the list does not become
        // empty on this path.
        if (b.Length == 0 && blocks_.size() > 1) {
            blocks_.erase(blocks_.begin() + b0);
            Renumber(b0);
            return;
        }
        Renumber(b0);
        if (newLength < blockChars_ / 2)
            TryMergeSmall(b0, b0);
        return;
    }

    // Otherwise: the first block keeps what lies before the edit, the text comes in blocks of
    // its own, and what follows the edit in the last block becomes a block. Everything that
    // can fail for memory comes before the first change (the room for the new blocks first,
    // before any reference into the list is taken).
    blocks_.reserve(blocks_.size() + size_t(count) / size_t(blockChars_) + 2);
    Block& first = blocks_[b0];
    const Block& last = blocks_[b1];
    const int o1 = end - last.Start;
    Block right;
    if (o1 < last.Length) {
        if (last.Room == 0) {
            // What remains of a borrowed block stays borrowed, just further along the same bytes,
            // so cutting into a large lent block copies none of it.
            right.Borrowed = last.Borrowed + o1;
            right.Length = last.Length - o1;
        } else {
            const int n = last.Length - o1;
            TakeMemory(size_t(n) * (last.Wide ? sizeof(char16_t) : 1));
            right.Length = n;
            right.Room = n;
            right.Wide = last.Wide;
            right.High = last.High;
            if (last.Wide) {
                right.Units.reset(new char16_t[n]);
                std::memcpy(right.Units.get(), last.Units.get() + o1, n * sizeof(char16_t));
            } else {
                right.Bytes.reset(new uint8_t[n]);
                std::memcpy(right.Bytes.get(), last.Bytes.get() + o1, n);
            }
        }
    }
    std::vector<Block> made;
    for (int at = 0, n = 0; at < count; at += n) {
        n = std::min(blockChars_, count - at);
        made.push_back(MakeBlock(text.data() + at, n, n));
    }
    if (right.Length > 0)
        made.push_back(std::move(right));
    size_t eraseFrom = b0;
    if (start > first.Start) {
        // Safe for the text after the edit even when first and last are the same block, because
        // right already holds that part.
        first.Length = start - first.Start; // keeps what lies before the edit
        eraseFrom = b0 + 1;
    }
    // For an edit from inside block 0 to inside block 2, blocks 1 and 2 go and the new ones enter
    // at 1. Within a single block that keeps its head, the range is empty and nothing is erased.
    blocks_.erase(blocks_.begin() + eraseFrom, blocks_.begin() + b1 + 1);
    const size_t madeAt = eraseFrom;
    blocks_.insert(blocks_.begin() + madeAt, std::make_move_iterator(made.begin()),
                   std::make_move_iterator(made.end()));
    Renumber(eraseFrom == 0 ? 0 : eraseFrom - 1);
    if (!blocks_.empty())
        TryMergeSmall(eraseFrom == 0 ? 0 : eraseFrom - 1,
                      std::min(blocks_.size() - 1, madeAt + made.size()));
}

void TextStore::TryMergeSmall(size_t first, size_t last) {
    // Merging only tidies: without the memory for it the blocks stay as they are.
    try {
        // A failure midway loses no text: Own throws before it alters a block, and pairs already
        // joined are complete. The list must not be empty, as MergeSmall subtracts one from its
        // size.
        MergeSmall(first, last);
    } catch (const std::bad_alloc&) {
    }
}

// Allocates nothing itself. It lets RefuseBlock turn down a size, with the same exception a real
// shortage would raise, so callers have one failure to handle.
void TextStore::TakeMemory(size_t bytes) {
    if (RefuseBlock && RefuseBlock(bytes))
        throw std::bad_alloc();
}

void TextStore::MergeSmall(size_t first, size_t last) {
    // Joins a block with the one after it while both fit in one block, so edits never leave
    // the text in crumbs.
    size_t i = first > 0 ? first - 1 : 0;
    // The range is widened by one block on both sides, since an edited block may fit together with
    // a neighbour that was not touched.
    last = std::min(last + 1, blocks_.size() - 1);
    while (i < last && i + 1 < blocks_.size()) {
        Block& a = blocks_[i];
        Block& b = blocks_[i + 1];
        // With blocks of 100, lengths 30, 40 and 50 become 70 and 50: after the first join i stays
        // put, so the joined block is tried against the next one, and 120 is too much.
        if (a.Length + b.Length > blockChars_) {
            ++i;
            continue;
        }
        const int n = a.Length + b.Length;
        // Narrow blocks of different windows join as one only where one of them uses none.
        bool wide = a.Wide || b.Wide;
        // If b is plain ASCII, a's window serves for both. If only b uses its window, a can take
        // it over. When both use different windows, no single one is known to hold them, so the
        // result is wide.
        if (!wide && a.High != b.High && HasHighBytes(b.Narrow(), b.Length)) {
            if (HasHighBytes(a.Narrow(), a.Length))
                wide = true;
            else
                a.High = b.High;
        }
        Own(a, RoomFor(n), wide);
        if (a.Wide)
            CopyOut(b, 0, b.Length, a.Units.get() + a.Length);
        else
            std::memcpy(a.Bytes.get() + a.Length, b.Narrow(), b.Length);
        a.Length = n;
        blocks_.erase(blocks_.begin() + i + 1);
        --last;
    }
}

void TextStore::Release() {
    for (Block& b : blocks_) {
        // A block of 1000 with room for 1300 is trimmed, as 300 exceeds 256; one of 4000 with room
        // for 5000 is left, as the slack is exactly a quarter. Borrowed blocks never qualify.
        if (b.Room > b.Length + std::max(256, b.Length / 4)) {
            // Otherwise Own would find the room sufficient and return without reallocating.
            b.Room = 0;
            Own(b, b.Length, b.Wide);
        }
    }
}

// Counts the room allocated, not the characters in use; borrowed blocks add nothing.
size_t TextStore::OwnedBytes() const {
    size_t bytes = 0;
    for (const Block& b : blocks_)
        bytes += size_t(b.Room) * (b.Wide ? 2 : 1);
    return bytes;
}

int TextStore::WideBlockCount() const {
    int n = 0;
    for (const Block& b : blocks_)
        n += b.Wide;
    return n;
}

} // namespace dz
