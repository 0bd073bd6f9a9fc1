#include "platform/edit/WrapEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dz {

TextMetrics::TextMetrics() : advances_(65536, Unknown) {
    // Tabs never come from the table (their width depends on the position); a negative entry
    // lets the quick fit test below notice them.
    advances_[u'\t'] = TabMarker;
}

int32_t TextMetrics::Fill(char16_t c) {
    // A byte order mark (or zero-width no-break space) is invisible and shapes nothing: a plain
    // character of no width, so a file starting with one needs no layout.
    const int32_t a = c == ByteOrderMark     ? 0
                      : CharNeedsShaping(c) ? NeedsShaping
                                            : std::max(0, ToFixed(Measure(c)));
    advances_[c] = a;
    return a;
}

int TextMetrics::ShapeWrap(std::u16string_view line, float width, std::vector<int32_t>& breaks) {
    // Without a layout engine, measure by advances with shaping characters as plain ones.
    float x = 0;
    int count = 1;
    for (size_t i = 0; i < line.size(); ++i) {
        const float a = std::max(0.f, Measure(line[i]));
        if (x + a > width && x > 0) {
            breaks.push_back(static_cast<int32_t>(i));
            ++count;
            x = 0;
        }
        x += a;
    }
    return count;
}

FixedMetrics::FixedMetrics(float width, float tabWidth) : width_(width), custom_(65536, -1.f) {
    SetTabWidth(tabWidth);
    averageWidth_ = width;
}

float FixedMetrics::Measure(char16_t c) { return custom_[c] >= 0 ? custom_[c] : width_; }

bool CharNeedsShaping(char16_t c) {
    if (c < 0x0300)
        return false;
    return (c >= 0x0300 && c <= 0x036F)     // combining diacritical marks
           || (c >= 0x0483 && c <= 0x0489)  // Cyrillic combining marks
           || (c >= 0x0590 && c <= 0x08FF)  // Hebrew, Arabic, Syriac, Thaana, N'Ko ...
           || (c >= 0x0900 && c <= 0x0DFF)  // Indic scripts, Sinhala
           || (c >= 0x0E00 && c <= 0x0FFF)  // Thai, Lao, Tibetan
           || (c >= 0x1000 && c <= 0x109F)  // Myanmar
           || (c >= 0x1100 && c <= 0x11FF)  // Hangul Jamo (composing)
           || (c >= 0x1700 && c <= 0x18AF)  // Philippine scripts, Khmer, Mongolian
           || (c >= 0x1900 && c <= 0x1CFF)  // Limbu ... Vedic extensions
           || (c >= 0x1DC0 && c <= 0x1DFF)  // combining marks supplement
           || (c >= 0x200B && c <= 0x200F)  // zero-width and direction marks
           || (c >= 0x202A && c <= 0x202E)  // bidirectional embeddings
           || (c >= 0x2066 && c <= 0x2069)  // bidirectional isolates
           || (c >= 0x20D0 && c <= 0x20FF)  // combining marks for symbols
           || (c >= 0x302A && c <= 0x302F)  // ideographic tone marks
           || (c >= 0x3099 && c <= 0x309A)  // kana voicing marks
           || (c >= 0xA800 && c <= 0xABFF)  // various complex scripts
           || (c >= 0xD800 && c <= 0xDFFF)  // surrogates
           || (c >= 0xFB1D && c <= 0xFDFF)  // Hebrew and Arabic presentation forms
           || (c >= 0xFE00 && c <= 0xFE0F)  // variation selectors
           || (c >= 0xFE20 && c <= 0xFE2F)  // combining half marks
           || (c >= 0xFE70 && c <= 0xFEFE); // Arabic presentation forms B
}

int FindNeedsShaping(const char16_t* p, int n) {
    static const std::vector<bool> shaping = [] {
        std::vector<bool> table(65536);
        for (int c = 0; c < 65536; ++c)
            table[c] = CharNeedsShaping(static_cast<char16_t>(c));
        return table;
    }();
    int i = 0;
    // Runs below U+0300 never need shaping: skip them eight at a time.
    for (; i + 8 <= n; i += 8) {
        char16_t high = 0;
        for (int k = 0; k < 8; ++k)
            high |= p[i + k] & 0xFF00;
        if (high < 0x0300)
            continue;
        for (int k = 0; k < 8; ++k)
            if (shaping[p[i + k]])
                return i + k;
    }
    for (; i < n; ++i)
        if (shaping[p[i]])
            return i;
    return -1;
}

char16_t VisibleChar(char16_t c) { return IsControlChar(c) ? 0x25A1 : c; }

namespace {

// The greedy pass, fed piece by piece.
struct Greedy {
    TextMetrics& Metrics;
    std::vector<int32_t>& Breaks;
    const WrapRequest& Request;
    int64_t Width;     // 1/64 pixel
    int64_t Tab;
    int LineStart;
    int64_t X = 0;     // width from LineStart to the current position
    int BreakAt = -1;  // last break opportunity in this display line (start of a word)
    int64_t XAtBreak = 0;
    bool AfterBlank = false;
    bool Done = false; // the old breaks were taken over

    Greedy(TextMetrics& m, std::vector<int32_t>& b, const WrapRequest& r)
        : Metrics(m), Breaks(b), Request(r),
          Width(std::isinf(r.Width) ? std::numeric_limits<int64_t>::max() / 2
                                    : static_cast<int64_t>(std::floor(r.Width * TextMetrics::Unit))),
          Tab(m.TabFixed()), LineStart(r.From) {}

    // Records a break; true when the rest agrees with the old breaks and was taken over.
    bool Emit(int pos) {
        Breaks.push_back(pos);
        LineStart = pos;
        BreakAt = -1;
        AfterBlank = false;
        const std::vector<int32_t>* old = Request.Old;
        if (old && pos >= Request.AgreeFrom) {
            const int32_t target = pos - Request.Shift;
            auto it = std::lower_bound(old->begin(), old->end(), target);
            if (it != old->end() && *it == target) {
                for (++it; it != old->end(); ++it)
                    Breaks.push_back(*it + Request.Shift);
                Done = true;
                return true;
            }
        }
        return false;
    }

    // False when a character needs shaping. The state lives in locals inside the loop, so
    // the compiler keeps it in registers (stores to a member could alias the table).
    bool Run(const char16_t* p, int n, int base) {
        const int32_t* table = Metrics.Table();
        const int64_t width = Width, tab = Tab;
        int64_t x = X, xAtBreak = XAtBreak;
        int lineStart = LineStart, breakAt = BreakAt;
        bool afterBlank = AfterBlank;
        bool ok = true;
        auto save = [&] {
            X = x;
            XAtBreak = xAtBreak;
            LineStart = lineStart;
            BreakAt = breakAt;
            AfterBlank = afterBlank;
        };
        for (int i = 0; i < n; ++i) {
            const char16_t c = p[i];
            int32_t a = table[c];
            if (c <= u' ') {
                if (c == u' ') {
                    x += a >= 0 ? a : Metrics.AdvanceFixed(c);
                    afterBlank = true;
                    continue;
                }
                if (c == u'\t') {
                    x = (x / tab + 1) * tab;
                    afterBlank = true;
                    continue;
                }
            }
            if (a < 0) {
                a = Metrics.AdvanceFixed(c);
                if (a < 0) {
                    ok = false;
                    break;
                }
            }
            const int pos = base + i;
            if (afterBlank) {
                breakAt = pos;
                xAtBreak = x;
                afterBlank = false;
            }
            if (x + a > width && pos > lineStart) {
                if (breakAt > lineStart) {
                    const int64_t word = x - xAtBreak;
                    if (Emit(breakAt)) {
                        save();
                        return true;
                    }
                    lineStart = breakAt;
                    breakAt = -1;
                    x = word;
                    if (x + a > width && pos > lineStart) {
                        if (Emit(pos)) {
                            save();
                            return true;
                        }
                        lineStart = pos;
                        x = 0;
                    }
                } else {
                    if (Emit(pos)) {
                        save();
                        return true;
                    }
                    lineStart = pos;
                    breakAt = -1;
                    x = 0;
                }
            }
            x += a;
        }
        save();
        return ok;
    }
};

} // namespace

namespace {

// The width of a run when every character has a plain advance (no tab, nothing unmeasured or
// needing shaping); -1 otherwise. Four sums and no branch per character: most lines fit
// their display line whole, and this is all the wrap has to do for them.
int64_t PlainWidth(const char16_t* p, int n, const int32_t* table) {
    int64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int32_t negative = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const int32_t a0 = table[p[i]], a1 = table[p[i + 1]], a2 = table[p[i + 2]],
                      a3 = table[p[i + 3]];
        negative |= a0 | a1 | a2 | a3;
        s0 += a0;
        s1 += a1;
        s2 += a2;
        s3 += a3;
    }
    for (; i < n; ++i) {
        negative |= table[p[i]];
        s0 += table[p[i]];
    }
    return negative < 0 ? -1 : s0 + s1 + s2 + s3;
}

} // namespace

struct SteppedWrap::State {
    Greedy Pass;
    State(TextMetrics& metrics, std::vector<int32_t>& breaks, const WrapRequest& request)
        : Pass(metrics, breaks, request) {}
};

SteppedWrap::SteppedWrap(TextMetrics& metrics, float width) {
    request_.Width = width;
    state_ = std::make_unique<State>(metrics, breaks_, request_);
}

SteppedWrap::~SteppedWrap() = default;

bool SteppedWrap::Run(const char16_t* p, int n) {
    const bool ok = state_->Pass.Run(p, n, done_);
    done_ += n;
    return ok;
}

bool WrapLine(const WrapRequest& request, TextMetrics& metrics, std::vector<int32_t>& breaks,
              float* lastWidth) {
    if (request.From == 0 && !request.Old) {
        const int64_t first = PlainWidth(request.First.data(),
                                         static_cast<int>(request.First.size()), metrics.Table());
        const int64_t second = first < 0 ? -1
                                         : PlainWidth(request.Second.data(),
                                                      static_cast<int>(request.Second.size()),
                                                      metrics.Table());
        const int64_t width = std::isinf(request.Width)
                                  ? std::numeric_limits<int64_t>::max()
                                  : static_cast<int64_t>(std::floor(request.Width * TextMetrics::Unit));
        if (second >= 0 && first + second <= width) {
            if (lastWidth)
                *lastWidth = (first + second) / float(TextMetrics::Unit);
            return true;
        }
    }
    const size_t mark = breaks.size();
    Greedy greedy(metrics, breaks, request);
    const int firstLength = static_cast<int>(request.First.size());
    const int from = request.From;
    bool ok = true;
    if (from < firstLength)
        ok = greedy.Run(request.First.data() + from, firstLength - from, from);
    if (ok && !greedy.Done) {
        const int skip = from > firstLength ? from - firstLength : 0;
        ok = greedy.Run(request.Second.data() + skip,
                        static_cast<int>(request.Second.size()) - skip, firstLength + skip);
    }
    if (!ok)
        breaks.resize(mark);
    if (lastWidth)
        *lastWidth = greedy.X / float(TextMetrics::Unit);
    return ok;
}

} // namespace dz
