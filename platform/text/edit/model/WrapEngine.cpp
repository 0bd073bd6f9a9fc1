#include "platform/text/edit/model/WrapEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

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

namespace {

// A run measured by advances alone (metrics without a layout engine): characters that need
// shaping count with their own advance, and a surrogate pair is one cursor step.
class AdvanceRun : public ShapedRun {
public:
    AdvanceRun(std::u16string_view text, std::vector<int64_t> x) : text_(text), x_(std::move(x)) {}
    int Length() const override { return static_cast<int>(text_.size()); }
    int64_t Width() const override { return x_.back(); }
    int64_t X(int offset) const override { return x_[std::clamp(offset, 0, Length())]; }
    int Hit(int64_t x) const override {
        int i = 0;
        while (i < Length() && x_[i] + x_[i + 1] <= 2 * x)
            ++i;
        return Inside(i) ? i - 1 : i;
    }
    int NextCursor(int offset) const override {
        offset = std::min(offset + 1, Length());
        return Inside(offset) ? offset + 1 : offset;
    }
    int PrevCursor(int offset) const override {
        offset = std::max(offset - 1, 0);
        return Inside(offset) ? offset - 1 : offset;
    }

private:
    bool Inside(int i) const {
        return i > 0 && i < Length() && (text_[i - 1] & 0xFC00) == 0xD800 &&
               (text_[i] & 0xFC00) == 0xDC00;
    }
    std::u16string text_;
    std::vector<int64_t> x_;
};

} // namespace

std::unique_ptr<ShapedRun> TextMetrics::Shape(std::u16string_view run) {
    std::vector<int64_t> x(run.size() + 1, 0);
    for (size_t i = 0; i < run.size(); ++i) {
        const char16_t c = run[i];
        if (c == u'\t')
            x[i + 1] = (x[i] / tabFixed_ + 1) * tabFixed_;
        else
            x[i + 1] = x[i] + std::max<int64_t>(0, CharNeedsShaping(c) ? ToFixed(Measure(c))
                                                                      : AdvanceFixed(c));
    }
    return std::make_unique<AdvanceRun>(run, std::move(x));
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

// After a new break (the last of breaks): when it agrees with an old one, appends the rest of
// the old breaks and returns true.
bool TakeOverOld(const WrapRequest& request, std::vector<int32_t>& breaks) {
    const std::vector<int32_t>* old = request.Old;
    const int pos = breaks.back();
    if (!old || pos < request.AgreeFrom)
        return false;
    const int32_t target = pos - request.Shift;
    auto it = std::lower_bound(old->begin(), old->end(), target);
    if (it == old->end() || *it != target)
        return false;
    for (++it; it != old->end(); ++it)
        breaks.push_back(*it + request.Shift);
    return true;
}

// The greedy pass, fed piece by piece.
struct GreedyPass {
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

    GreedyPass(TextMetrics& m, std::vector<int32_t>& b, const WrapRequest& r)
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
        Done = TakeOverOld(Request, Breaks);
        return Done;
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
template <class Char>
int64_t PlainWidth(const Char* p, int n, const int32_t* table) {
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

int64_t PlainWidth(const TextStore& store, int from, int to, const int32_t* table) {
    int64_t sum = 0;
    store.ForEachRun(from, to, [&](const auto* p, int n, int) {
        if (sum < 0)
            return;
        const int64_t w = PlainWidth(p, n, table);
        sum = w < 0 ? -1 : sum + w;
    });
    return sum;
}

struct ChainWrap::Greedy {
    GreedyPass Pass;
    Greedy(TextMetrics& metrics, std::vector<int32_t>& breaks, const WrapRequest& request)
        : Pass(metrics, breaks, request) {}
};

ChainWrap::ChainWrap(TextMetrics& metrics, float width, int length, Source source,
                     const std::vector<int32_t>* old, int keep, int agreeFrom, int shift)
    : metrics_(metrics), width_(width), length_(length), source_(std::move(source)) {
    request_.Width = width;
    if (old) {
        keep = std::clamp(keep, 0, static_cast<int>(old->size()));
        breaks_.assign(old->begin(), old->begin() + keep);
        lineStart_ = keep > 0 ? (*old)[keep - 1] : 0;
        request_.Old = old;
        request_.AgreeFrom = agreeFrom;
        request_.Shift = shift;
    }
    fed_ = lineStart_;
    finished_ = length_ == 0 || lineStart_ >= length_;
}

ChainWrap::~ChainWrap() = default;

void ChainWrap::StartAt(int from) {
    breaks_.clear();
    greedy_.reset();
    window_ = Window();
    lineStart_ = fed_ = from;
    finished_ = lineStart_ >= length_;
}

bool ChainWrap::Emit(int pos) {
    breaks_.push_back(pos);
    return TakeOverOld(request_, breaks_);
}

bool ChainWrap::Step(long long budget) {
    const long long given = budget;
    while (!finished_ && budget > 0) {
        if (!greedy_) {
            request_.From = lineStart_;
            greedy_ = std::make_unique<Greedy>(metrics_, breaks_, request_);
            fed_ = lineStart_;
        }
        GreedyPass& pass = greedy_->Pass;
        const int to = static_cast<int>(
            std::min<long long>(length_, fed_ + std::clamp<long long>(budget, 1, feed_)));
        std::u16string_view first, second;
        source_(fed_, to, &first, &second);
        bool ok = pass.Run(first.data(), static_cast<int>(first.size()), fed_);
        if (ok && !pass.Done && !second.empty())
            ok = pass.Run(second.data(), static_cast<int>(second.size()),
                          fed_ + static_cast<int>(first.size()));
        budget -= to - fed_;
        lineStart_ = pass.LineStart;
        if (pass.Done) { // the rest agreed with the old breaks
            finished_ = true;
            break;
        }
        if (ok) {
            fed_ = to;
            finished_ = fed_ >= length_;
            feed_ = std::min(2 * feed_, MaxFeed);
            continue;
        }
        feed_ = MinFeed;
        // A character that needs shaping in the display line starting at lineStart_: its
        // break comes from a layout.
        greedy_.reset();
        shaped_ = true;
        const int next = ShapedNext(lineStart_, &budget);
        if (next < 0 || Emit(next)) {
            finished_ = true;
            break;
        }
        lineStart_ = next;
    }
    spent_ += given - budget;
    return finished_;
}

int ChainWrap::ShapedNext(int from, long long* budget) {
    // The last stretch laid out usually holds the answer (a run of shaped display lines).
    std::vector<int32_t>& starts = window_.Starts;
    const auto it = std::lower_bound(starts.begin(), starts.end(), from);
    if (it != starts.end() && *it == from) {
        const size_t i = static_cast<size_t>(it - starts.begin());
        if (window_.Final)
            return i + 1 < starts.size() ? starts[i + 1] : -1;
        // The stretch's last display line may be cut short, and the break before it may
        // depend on the word the cut went through.
        if (i + 2 < starts.size())
            return starts[i + 1];
    }
    // A stretch of about eight display lines, longer when it held fewer than three.
    long long span = std::max<long long>(
        512, static_cast<long long>(8 * width_ / std::max(1.f, metrics_.AverageWidth())));
    std::vector<int32_t> breaks;
    for (;;) {
        const int to = static_cast<int>(std::min<long long>(length_, from + span));
        std::u16string_view first, second;
        source_(from, to, &first, &second);
        std::u16string text(first);
        text.append(second);
        breaks.clear();
        metrics_.ShapeWrap(text, width_, breaks);
        *budget -= static_cast<long long>(to - from) * ShapingCost;
        const bool final = to >= length_;
        if (final || breaks.size() >= 2) {
            starts.assign(1, from);
            for (int32_t b : breaks)
                starts.push_back(from + b);
            window_.Final = final;
            return starts.size() > 1 ? starts[1] : -1;
        }
        span *= 2;
    }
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
    GreedyPass greedy(metrics, breaks, request);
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
