#include "platform/text/edit/TextStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include "platform/files/HugePages.h"

namespace dz {

void TextStore::Assign(std::u16string&& text) {
    buf_ = std::move(text);
    gapStart_ = gapEnd_ = static_cast<int>(buf_.size());
}

void TextStore::MoveGap(int pos) {
    if (pos == gapStart_)
        return;
    char16_t* p = buf_.data();
    if (pos < gapStart_) {
        const int n = gapStart_ - pos;
        std::memmove(p + gapEnd_ - n, p + pos, n * sizeof(char16_t));
        gapStart_ = pos;
        gapEnd_ -= n;
    } else {
        const int n = pos - gapStart_;
        std::memmove(p + gapStart_, p + gapEnd_, n * sizeof(char16_t));
        gapStart_ = pos;
        gapEnd_ += n;
    }
}

void TextStore::GrowGap(int needed) {
    if (GapLength() >= needed)
        return;
    const size_t length = Length();
    // Room for the insertion plus a share of the text, so a run of edits (a Replace All, a
    // series of pastes) moves the text after the gap rarely.
    const size_t extra = std::max<size_t>(4096, length / 16);
    size_t newSize = length + needed + extra;
    const size_t tail = buf_.size() - gapEnd_;
    // The room a loaded text was given for its first edits is used before the whole text is
    // moved into a larger buffer.
    if (newSize > buf_.capacity() && length + needed <= buf_.capacity())
        newSize = buf_.capacity();
    if (newSize <= buf_.capacity()) {
        // Grow in place: the string's spare capacity is untouched memory until used.
        buf_.resize(newSize);
        char16_t* p = buf_.data();
        std::memmove(p + newSize - tail, p + gapEnd_, tail * sizeof(char16_t));
        gapEnd_ = static_cast<int>(newSize - tail);
        return;
    }
    // A new buffer with headroom for later growth; each character is written once.
    std::u16string grown;
    grown.reserve(newSize + newSize / 2);
    dz::AdviseHugePages(grown);
    grown.append(buf_.data(), gapStart_);
    grown.append(newSize - length, u'\0');
    grown.append(buf_.data() + gapEnd_, tail);
    buf_.swap(grown);
    gapEnd_ = static_cast<int>(newSize - tail);
}

void TextStore::Replace(int start, int removed, std::u16string_view text) {
    const int count = static_cast<int>(text.size());
    // A pure deletion at the gap's edge moves nothing; otherwise the gap goes to the edit.
    MoveGap(start);
    gapEnd_ += removed;
    if (count == 0)
        return;
    GrowGap(count);
    std::memcpy(buf_.data() + gapStart_, text.data(), count * sizeof(char16_t));
    gapStart_ += count;
}

TextStore::Pieces TextStore::Range(int start, int end) const {
    const char16_t* p = buf_.data();
    if (end <= gapStart_)
        return {{p + start, size_t(end - start)}, {}};
    if (start >= gapStart_)
        return {{p + start + GapLength(), size_t(end - start)}, {}};
    return {{p + start, size_t(gapStart_ - start)},
            {p + gapEnd_, size_t(end - gapStart_)}};
}

void TextStore::CopyTo(int start, int count, char16_t* out) const {
    Pieces pieces = Range(start, start + count);
    // memcpy wants real pointers even for nothing; an empty piece may have none.
    if (!pieces.First.empty())
        std::memcpy(out, pieces.First.data(), pieces.First.size() * sizeof(char16_t));
    if (!pieces.Second.empty())
        std::memcpy(out + pieces.First.size(), pieces.Second.data(), pieces.Second.size() * sizeof(char16_t));
}

std::u16string TextStore::Copy(int start, int count) const {
    std::u16string out(count, u'\0');
    CopyTo(start, count, out.data());
    return out;
}

void TextStore::Release() {
    if (GapLength() <= std::max(65536, Length() / 32))
        return;
    std::u16string text = Text();
    Assign(std::move(text));
}

} // namespace dz
