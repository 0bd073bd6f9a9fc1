#pragma once
// Word wrap from character advances. A line is broken greedily: after a run of blanks when
// the next word does not fit, between characters when one word is wider than the line;
// blanks at the end of a display line hang past the edge; tabs go to the next multiple of
// the tab width, counted from the display line's start. Where characters that need shaping
// (right-to-left scripts, combining marks, surrogate pairs, other complex scripts) come in,
// the metrics' own layout breaks the line instead: a short line as a whole, a long one a
// display line at a time (ChainWrap).

#include "platform/text/TextStore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace dz {

// A stretch of a line laid out by shaping as one unwrapped run: where its cursor positions sit,
// in 1/64 pixel from the run's left end.
class ShapedRun {
public:
    virtual ~ShapedRun() = default;
    virtual int Length() const = 0;
    virtual int64_t Width() const = 0;
    // x of the cursor at offset (0..Length()).
    virtual int64_t X(int offset) const = 0;
    // The cursor position nearest to x.
    virtual int Hit(int64_t x) const = 0;
    // The next and the previous cursor position (a letter with its marks is one step).
    virtual int NextCursor(int offset) const = 0;
    virtual int PrevCursor(int offset) const = 0;
};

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
    // Lays out a run of text that needs shaping as one unwrapped line (tabs stop at multiples
    // of the tab width from the run's start).
    virtual std::unique_ptr<ShapedRun> Shape(std::u16string_view run);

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

// The width of [from, to) in TextMetrics units when every character there has a plain advance
// (no tab, none unmeasured, none that needs shaping), otherwise -1.
int64_t PlainWidth(const TextStore& store, int from, int to, const int32_t* table);

// Appends the breaks after From to breaks; false when the line needs shaping. lastWidth, when
// given, receives the width of the last display line (blanks included).
bool WrapLine(const WrapRequest& request, TextMetrics& metrics, std::vector<int32_t>& breaks,
              float* lastWidth = nullptr);

// The wrap of a long line, a display line at a time, resumable: the greedy wrap for every
// display line whose characters (up to the one that ends it) need no shaping, otherwise the
// first break of the metrics' layout of a stretch of text starting at that display line. Each
// break depends only on the text from its display line's start on, so the wrap can stop and
// go on anywhere, start again at any break, and stop early once it meets the old breaks.
class ChainWrap {
public:
    // Sets *first and *second to the line's characters [from, to) (the second may be empty).
    using Source = std::function<void(int from, int to, std::u16string_view* first,
                                      std::u16string_view* second)>;
    // A line of length characters; with old breaks, the wrap starts at breaks[keep - 1] (or
    // 0) keeping the breaks before it, and ends early as WrapRequest says.
    ChainWrap(TextMetrics& metrics, float width, int length, Source source,
              const std::vector<int32_t>* old = nullptr, int keep = 0, int agreeFrom = 0,
              int shift = 0);
    ~ChainWrap();
    // Starts the wrap at from (taken as a display line's start) instead, with no breaks yet.
    void StartAt(int from);
    // Wraps about budget more characters (shaping counts many times over); true once done.
    bool Step(long long budget);
    // What the steps so far have cost, in the units of their budgets.
    long long Spent() const { return spent_; }
    bool Finished() const { return finished_; }
    // The start of the display line under way: every break before it is final.
    int Done() const { return lineStart_; }
    const std::vector<int32_t>& Breaks() const { return breaks_; }
    std::vector<int32_t>& Breaks() { return breaks_; }
    // Whether some display line was laid out by shaping.
    bool Shaped() const { return shaped_; }
    // What a character of a shaping layout costs against one of the greedy wrap.
    static constexpr int ShapingCost = 64;

private:
    struct Greedy;
    // The break after the display line starting at from, by shaping; -1 when that display line
    // is the line's last.
    int ShapedNext(int from, long long* budget);
    // Records a break; true when the old breaks were taken over from it.
    bool Emit(int pos);

    TextMetrics& metrics_;
    float width_;
    int length_;
    Source source_;
    WrapRequest request_;
    std::vector<int32_t> breaks_;
    std::unique_ptr<Greedy> greedy_;
    int lineStart_ = 0, fed_ = 0;
    // How many characters the next piece asks the source for: small after a display line that
    // needed shaping (the greedy pass stops at its first such character), doubling while the
    // pass takes whole pieces. The source may copy what it is asked for.
    int feed_ = MinFeed;
    static constexpr int MinFeed = 1 << 10, MaxFeed = 1 << 16;
    long long spent_ = 0;
    bool finished_ = false, shaped_ = false;
    // The last stretch laid out: the display line starts in it, and whether it reached the
    // line's end (otherwise its last break may depend on text beyond it).
    struct Window {
        std::vector<int32_t> Starts;
        bool Final = false;
    } window_;
};

} // namespace dz
