#pragma once
// The characters of a text area: a gap buffer of UTF-16 code units. Edits close to one
// another (typing, a run of replacements) move the gap only a little, and a whole text can be
// taken over from a string without copying it.

#include <string>
#include <string_view>

namespace dz {

class TextStore {
public:
    int Length() const { return static_cast<int>(buf_.size()) - GapLength(); }
    char16_t At(int pos) const { return pos < gapStart_ ? buf_[pos] : buf_[pos + GapLength()]; }

    // Takes the string over (its spare capacity becomes the gap's room to grow).
    void Assign(std::u16string&& text);
    // Replaces [start, start + removed) by text; the range must lie within the text.
    void Replace(int start, int removed, std::u16string_view text);

    std::u16string Copy(int start, int count) const;
    void CopyTo(int start, int count, char16_t* out) const;
    // The whole text, without the gap; the store is left as it was.
    std::u16string Text() const { return Copy(0, Length()); }

    // [start, end) as at most two contiguous pieces (the second empty unless the range
    // straddles the gap).
    struct Pieces {
        std::u16string_view First;
        std::u16string_view Second;
    };
    Pieces Range(int start, int end) const;

    // Drops the gap's spare room when it has grown far beyond what edits need.
    void Release();

private:
    int GapLength() const { return gapEnd_ - gapStart_; }
    void MoveGap(int pos);
    void GrowGap(int needed);

    std::u16string buf_; // the text with the gap [gapStart_, gapEnd_) inside it
    int gapStart_ = 0;
    int gapEnd_ = 0;
};

} // namespace dz
