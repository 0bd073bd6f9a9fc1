#pragma once
// Word wrap from character advances. A line is broken greedily: after a run of blanks when
// the next word does not fit, between characters when one word is wider than the line;
// blanks at the end of a display line hang past the edge; tabs go to the next multiple of
// the tab width, counted from the display line's start. Lines holding characters that need
// shaping (right-to-left scripts, combining marks, surrogate pairs, other complex scripts)
// are wrapped by the metrics' own layout instead.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace dz {

// Advances of one font, filled lazily, plus the layout of lines that need shaping. Advances
// are kept in 1/64 pixel (as Qt measures them), so sums are exact integers: the wrap, the
// painting and the caret add them up to the same values, and integer adds keep the wrap fast.
class TextMetrics {
public:
    static constexpr int Unit = 64; // fixed-point units per pixel
    // The table entry of a character that cannot be wrapped by advances alone.
    static constexpr int32_t NeedsShaping = -2;
    static constexpr char16_t ByteOrderMark = 0xFEFF;

    TextMetrics();
    virtual ~TextMetrics() = default;

    // Width of character c (never a tab) in 1/64 pixel, or NeedsShaping.
    int32_t AdvanceFixed(char16_t c) {
        const int32_t a = advances_[c];
        return a != Unknown ? a : Fill(c);
    }
    // Whether c has been measured (or found to need shaping) already.
    bool Known(char16_t c) const { return advances_[c] != Unknown; }
    // The same in pixels (0 for a character that needs shaping).
    float Advance(char16_t c) {
        const int32_t a = AdvanceFixed(c);
        return a > 0 ? a / float(Unit) : 0.f;
    }
    int32_t TabFixed() const { return tabFixed_; }
    float TabWidth() const { return tabFixed_ / float(Unit); }
    float AverageWidth() const { return averageWidth_; }
    // The raw table for tight loops: entries below 0 need AdvanceFixed().
    const int32_t* Table() const { return advances_.data(); }

    // Wraps one line (line end excluded) that needs shaping: appends the offsets at which
    // display lines 2.. start and returns the number of display lines.
    virtual int ShapeWrap(std::u16string_view line, float width, std::vector<int32_t>& breaks);

protected:
    // A character's advance in pixels.
    virtual float Measure(char16_t c) = 0;
    void SetTabWidth(float pixels) { tabFixed_ = std::max<int32_t>(1, ToFixed(pixels)); }
    static int32_t ToFixed(float pixels) { return static_cast<int32_t>(std::lround(pixels * Unit)); }
    float averageWidth_ = 8.f;

private:
    static constexpr int32_t Unknown = -1;
    static constexpr int32_t TabMarker = -3;
    int32_t Fill(char16_t c);
    std::vector<int32_t> advances_;
    int32_t tabFixed_ = 64 * Unit;
};

// A fixed advance table (no shaping): every character is `width` wide unless listed.
class FixedMetrics : public TextMetrics {
public:
    FixedMetrics(float width, float tabWidth);
    void Set(char16_t c, float width) { custom_[c] = width; }

protected:
    float Measure(char16_t c) override;

private:
    float width_;
    std::vector<float> custom_;
};

// True for characters that only a shaping layout places right.
bool CharNeedsShaping(char16_t c);
// The offset of the first character of p[0, n) that needs shaping, or -1.
int FindNeedsShaping(const char16_t* p, int n);
// Control characters (C0 but tab, DEL, C1, the Unicode line and paragraph separators): never
// dropped, drawn as a labelled box.
inline bool IsControlChar(char16_t c) {
    return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}
// What a text layout is given for c: control characters become a visible square.
char16_t VisibleChar(char16_t c);

// One run of the greedy wrap over a line's characters (which may come in two pieces).
struct WrapRequest {
    std::u16string_view First, Second; // the line, line end excluded
    int From = 0;                      // offset that starts a display line
    float Width = 0;
    // Optional: the line's previous breaks. Once a new break at or after AgreeFrom equals an
    // old break plus Shift, the rest of the old breaks (shifted) are taken over.
    const std::vector<int32_t>* Old = nullptr;
    int AgreeFrom = 0;
    int Shift = 0;
};

// Appends the breaks after From to breaks; false when the line needs shaping. lastWidth, when
// given, receives the width of the last display line (blanks included).
bool WrapLine(const WrapRequest& request, TextMetrics& metrics, std::vector<int32_t>& breaks,
              float* lastWidth = nullptr);

// The same greedy wrap of one line fed a piece at a time, so a very long line can be wrapped
// in slices between events; the breaks are those WrapLine gives.
class SteppedWrap {
public:
    SteppedWrap(TextMetrics& metrics, float width);
    ~SteppedWrap();
    // Wraps the line's next characters p[0, n), which start at offset Done(); false when one
    // of them needs shaping (the line is then not for this wrap).
    bool Run(const char16_t* p, int n);
    int Done() const { return done_; }
    // The breaks so far (final up to the last one; more may follow).
    const std::vector<int32_t>& Breaks() const { return breaks_; }
    std::vector<int32_t>& Breaks() { return breaks_; }

private:
    struct State;
    std::vector<int32_t> breaks_;
    WrapRequest request_;
    std::unique_ptr<State> state_;
    int done_ = 0;
};

} // namespace dz
