#include "platform/text/edit/TextModel.h"

#include "platform/text/CaseFold.h"

#include "platform/text/CustomMemo.h"

#include <QChar>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

namespace dz {

namespace {

// Where a CR LF pair ends in a run of text: calls fn(offset after the LF) for each one.
template <class Fn>
void ScanLineEnds(const char16_t* p, int n, int base, Fn&& fn) {
    int i = 0;
#ifdef __SSE2__
    // Eight characters at a time: most of a text holds no CR at all.
    const __m128i cr = _mm_set1_epi16(u'\r');
    for (; i + 8 < n; i += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chars, cr)));
        while (mask) {
            const int k = __builtin_ctz(mask) / 2;
            mask &= ~(3u << (2 * k));
            if (p[i + k + 1] == u'\n') // i + k + 1 < n: the loop stops short of the end
                fn(base + i + k + 2);
        }
    }
    // A CR LF pair split by the block boundary was seen from its CR already.
#endif
    for (; i + 1 < n; ++i) {
        if (p[i] == u'\r' && p[i + 1] == u'\n') {
            fn(base + i + 2);
            ++i;
        }
    }
}

} // namespace

TextModel::TextModel() : metrics_(std::make_shared<FixedMetrics>(8.f, 64.f)) {}

int TextModel::HardLineLength(int line) const {
    const int length = index_.Line(line).Length;
    return line < index_.Count() - 1 ? length - 2 : length;
}

int TextModel::Estimate(int contentLength) const {
    if (!wrap_ || contentLength == 0)
        return 1;
    const float width = std::max(width_, 1.f);
    const double lines = std::ceil(contentLength * double(metrics_->AverageWidth()) / width);
    return std::max(1, static_cast<int>(std::min(lines, double(contentLength))));
}

void TextModel::SetText(std::u16string&& text) {
    store_.Assign(std::move(text));
    Reindex();
}

void TextModel::Reindex() {
    index_.Clear();
    const int n = store_.Length();
    TextStore::Pieces pieces = store_.Range(0, n);
    std::u16string joined;
    std::u16string_view text = pieces.First;
    if (!pieces.Second.empty()) {
        joined = store_.Text();
        text = joined;
    }
    // Each line starts stale, with an estimate of its display lines, until wrapped.
    auto indexLines = [&](LineIndex& index, int begin, int end, bool last) {
        int lineStart = begin;
        ScanLineEnds(text.data() + begin, end - begin, begin, [&](int lineEnd) {
            const int length = lineEnd - lineStart;
            index.Append(length, Estimate(length - 2), true);
            lineStart = lineEnd;
        });
        if (last)
            index.Append(end - lineStart, Estimate(end - lineStart), true);
    };
    // A large text is indexed in two parts side by side, cut after a line end near the middle.
    int split = 0;
    if (n >= parallelIndexChars_) {
        const size_t end = text.find(u"\r\n", size_t(n / 2));
        if (end != std::u16string_view::npos && end + 2 < size_t(n))
            split = static_cast<int>(end + 2);
    }
    if (split > 0) {
        LineIndex rest;
        rest.Clear();
        std::exception_ptr error;
        std::thread second([&] {
            try {
                indexLines(rest, split, n, true);
            } catch (...) {
                error = std::current_exception();
            }
        });
        try {
            indexLines(index_, 0, split, false);
        } catch (...) {
            second.join();
            throw;
        }
        second.join();
        if (error)
            std::rethrow_exception(error);
        index_.AppendIndex(std::move(rest));
    } else {
        indexLines(index_, 0, n, true);
    }
    index_.Finish();
    DropPartial();
    widest_ = 0;
    sliceCursor_ = 0;
    if (n <= syncWrapLimit_)
        FinishWrap();
    else
        WrapStaleOnTwoThreads();
}

void TextModel::MarkAllStale(bool wrapNow) {
    // Every line gets an estimate now and its exact count when wrapped (with wrap off the
    // count is exact, and the pass measures the widest line).
    index_.ResetWrap([this](int content) { return Estimate(content); });
    DropPartial();
    ++epoch_;
    widest_ = 0;
    sliceCursor_ = 0;
    if (store_.Length() <= syncWrapLimit_)
        FinishWrap();
    else if (wrapNow)
        WrapStaleOnTwoThreads();
}

void TextModel::WrapStaleOnTwoThreads() {
    const int count = index_.Count();
    const int blocks = index_.BlockCount();
    const float width = wrap_ ? width_ : std::numeric_limits<float>::infinity();
    TextMetrics& metrics = *metrics_;
    const int32_t* const table = metrics.Table();
    struct Half {
        float Widest = 0;
        std::vector<bool> Unmeasured; // characters met that the metrics had not measured
        std::exception_ptr Error;
    };
    Half halves[2];
    // A line is wrapped here only when every character of it has been measured: measuring
    // asks the font, which only this thread may do. Lines that need shaping stay stale.
    auto wrapHalf = [&](int k) {
        Half& half = halves[k];
        std::vector<int32_t> breaks;
        try {
            index_.ForBlockLines(k == 0 ? 0 : blocks / 2, k == 0 ? blocks / 2 : blocks,
                                 [&](int line, int start, LineRecord& r) {
                if (!r.Stale)
                    return;
                const int content = line < count - 1 ? r.Length - 2 : r.Length;
                if (wrap_ && r.Length > longLine_)
                    return; // wrapped in slices
                const TextStore::Pieces pieces = store_.Range(start, start + content);
                for (std::u16string_view piece : {pieces.First, pieces.Second})
                    for (char16_t c : piece)
                        if (table[c] == -1) {
                            if (half.Unmeasured.empty())
                                half.Unmeasured.resize(0x10000);
                            half.Unmeasured[c] = true;
                            return; // for the next round
                        }
                WrapRequest request;
                request.First = pieces.First;
                request.Second = pieces.Second;
                request.Width = width;
                breaks.clear();
                float lastWidth = 0;
                if (!WrapLine(request, metrics, breaks, &lastWidth))
                    return; // needs shaping
                r.Display = static_cast<uint32_t>(breaks.size() + 1);
                r.Stale = false;
                r.Shaped = false;
                r.Breaks = breaks.empty() ? nullptr : std::make_unique<std::vector<int32_t>>(breaks);
                if (!wrap_)
                    half.Widest = std::max(half.Widest, lastWidth);
            });
        } catch (...) {
            half.Error = std::current_exception();
        }
    };
    // The characters of a sample of the text are measured first (most texts use few), then
    // those the first round meets unmeasured are measured before a second one.
    const int length = store_.Length();
    for (int at : {0, length / 2}) {
        const int end = std::min(length, at + (1 << 16));
        const TextStore::Pieces sample = store_.Range(at, end);
        for (std::u16string_view piece : {sample.First, sample.Second})
            for (char16_t c : piece)
                if (table[c] == -1)
                    metrics.AdvanceFixed(c);
    }
    // Twice: the characters the first round met unmeasured are measured between the rounds.
    for (int round = 0; round < 2 && index_.StaleCount() > 0; ++round) {
        std::thread second(wrapHalf, 1);
        wrapHalf(0);
        second.join();
        index_.RecountAll();
        for (Half& half : halves) {
            if (half.Error)
                std::rethrow_exception(std::exchange(half.Error, nullptr));
            widest_ = std::max(widest_, half.Widest);
        }
        bool measuredMore = false;
        for (Half& half : halves) {
            for (size_t c = 0; c < half.Unmeasured.size(); ++c)
                if (half.Unmeasured[c]) {
                    metrics.AdvanceFixed(static_cast<char16_t>(c));
                    measuredMore = true;
                }
            half.Unmeasured.clear();
        }
        if (!measuredMore)
            break;
    }
}

void TextModel::SetMetrics(std::shared_ptr<TextMetrics> metrics) {
    metrics_ = std::move(metrics);
    MarkAllStale();
}

void TextModel::SetWrap(bool wrap, float width) {
    if (wrap == wrap_ && (!wrap || width == width_))
        return;
    // Word wrap turned on or off is wrapped at once on both cores; a width that changes (the
    // window being resized, perhaps many times a second) is left to the slices.
    const bool toggled = wrap != wrap_;
    wrap_ = wrap;
    width_ = width;
    MarkAllStale(toggled);
}

ChainWrap::Source TextModel::SourceAt(int start) const {
    return [this, start](int from, int to, std::u16string_view* first, std::u16string_view* second) {
        const TextStore::Pieces pieces = store_.Range(start + from, start + to);
        *first = pieces.First;
        *second = pieces.Second;
    };
}

TextModel::LineWrap TextModel::WrapText(int start, int content, const std::vector<int32_t>* old,
                                        int editAt, int editEnd, int shift, bool oldShaped) const {
    LineWrap result;
    std::vector<int32_t>& breaks = scratch_;
    breaks.clear();
    if (content == 0)
        return result;
    // A break is decided by a character at most two display lines further on, so a re-wrap
    // starts two display lines before the edit's and keeps the breaks before.
    int keep = 0;
    if (wrap_ && old && !old->empty()) {
        const int k = static_cast<int>(std::upper_bound(old->begin(), old->end(), editAt) -
                                       old->begin());
        keep = k >= 2 ? k - 2 : 0;
    }
    if (wrap_ && content > shapeWhole_) {
        ChainWrap chain(*metrics_, width_, content, SourceAt(start),
                        old && !old->empty() ? old : nullptr, keep, editEnd, shift);
        chain.Step(std::numeric_limits<long long>::max());
        breaks.swap(chain.Breaks());
        result.Display = static_cast<int>(breaks.size()) + 1;
        // Breaks taken over from the old wrap may come from layouts.
        result.Shaped = chain.Shaped() || (old && oldShaped);
        if (!breaks.empty())
            result.Breaks = std::make_unique<std::vector<int32_t>>(breaks);
        return result;
    }
    TextStore::Pieces pieces = store_.Range(start, start + content);
    WrapRequest request;
    request.First = pieces.First;
    request.Second = pieces.Second;
    request.Width = wrap_ ? width_ : std::numeric_limits<float>::infinity();
    if (wrap_ && old && !old->empty()) {
        breaks.assign(old->begin(), old->begin() + keep);
        request.From = keep > 0 ? (*old)[keep - 1] : 0;
        request.Old = old;
        request.AgreeFrom = editEnd;
        request.Shift = shift;
    }
    float lastWidth = 0;
    if (WrapLine(request, *metrics_, breaks, &lastWidth)) {
        result.Display = static_cast<int>(breaks.size()) + 1;
        if (!wrap_)
            widest_ = std::max(widest_, lastWidth);
    } else {
        breaks.clear();
        result.Shaped = true;
        if (wrap_)
            result.Display = metrics_->ShapeWrap(store_.Copy(start, content), width_, breaks);
        else
            widest_ = std::max(widest_, content * metrics_->AverageWidth());
    }
    if (!breaks.empty())
        result.Breaks = std::make_unique<std::vector<int32_t>>(breaks);
    return result;
}

bool TextModel::WrapSlice(int budget) {
    const int count = index_.Count();
    long long spent = 0;
    while (WrapPending() && spent < budget) {
        int longLine = -1;
        bool visited = false;
        auto wrapOne = [&](int line, int start, LineRecord& r) {
            visited = true;
            const int content = line < count - 1 ? r.Length - 2 : r.Length;
            if (wrap_ && content > shapeWhole_) {
                // Wrapped in slices, below: a line of this length may need shaping all along,
                // which costs too much for one slice.
                longLine = line;
                return false;
            }
            LineWrap wrap = WrapText(start, content);
            r.Display = wrap.Display;
            r.Stale = false;
            r.Shaped = wrap.Shaped;
            r.Breaks = std::move(wrap.Breaks);
            spent += content + 16;
            sliceCursor_ = line + 1;
            return spent < budget;
        };
        index_.ForStale(sliceCursor_, wrapOne);
        if (longLine >= 0) {
            const long long part = std::max<long long>(budget - spent, part_ / 16 + 1);
            spent += part;
            if (WrapPart(longLine, static_cast<int>(part)))
                sliceCursor_ = longLine + 1;
            continue;
        }
        if (!visited) {
            if (sliceCursor_ == 0)
                break;
            // Lines before the cursor turned stale again (edits); start over from the top.
            sliceCursor_ = 0;
        }
    }
    return WrapPending();
}

bool TextModel::Sliced(int line) const {
    if (!wrap_)
        return false;
    const LineRecord& r = index_.Line(line);
    const int content = line < index_.Count() - 1 ? r.Length - 2 : r.Length;
    return r.Stale && content > shapeWhole_;
}

void TextModel::DropGuess() const {
    if (partial_.Guess.Wrap) {
        partial_.Guess.Wrap.reset();
        ++epoch_;
    }
}

void TextModel::DropPartial() const {
    DropGuess();
    partial_.Line = -1;
    partial_.Wrap.reset();
}

bool TextModel::WrapPart(int line, int budget) const {
    if (partial_.Line != line) {
        DropPartial();
        const LineRecord& r = index_.Line(line);
        partial_.Line = line;
        partial_.Start = index_.LineStart(line);
        partial_.Content = line < index_.Count() - 1 ? r.Length - 2 : r.Length;
        partial_.Wrap = ChainFrom(0);
    }
    ChainWrap& wrap = *partial_.Wrap;
    std::vector<int32_t>& breaks = wrap.Breaks();
    const bool done = wrap.Step(std::max(budget, 1));
    if (partial_.Guess.Wrap && wrap.Done() >= partial_.Guess.Anchor)
        DropGuess(); // the exact lines have reached the provisional ones
    if (done) {
        const int count = static_cast<int>(breaks.size()) + 1;
        const bool shaped = wrap.Shaped();
        std::unique_ptr<std::vector<int32_t>> owned;
        if (!breaks.empty())
            owned = std::make_unique<std::vector<int32_t>>(std::move(breaks));
        DropPartial();
        index_.SetWrap(line, count, false, shaped, std::move(owned));
        return true;
    }
    // The estimate never falls below what is known already.
    const int known = static_cast<int>(breaks.size()) + 1;
    if (static_cast<int>(index_.Line(line).Display) <= known)
        index_.SetWrap(line, known + 1, true, false, nullptr);
    return false;
}

namespace {
// How far a provisional wrap is carried on before it starts again at a new anchor.
constexpr int NearChars = 1 << 16;
constexpr int NearLines = 512;
// A new anchor for a display line number lies this many lines before it, so that scrolling
// back goes on in the same provisional wrap.
constexpr int AnchorLead = 64;
} // namespace

bool TextModel::PartialLine(int line, int offset, int sub, bool anchor, DisplayLine* out) const {
    if (partial_.Line != line && WrapPart(line, 1))
        return false;
    // A little more wrapping (a few parts) answers exactly when the slices are near; a place
    // beyond that, or in the provisional lines already, is answered by them.
    long long budget = 4LL * part_;
    {
        const ChainWrap& wrap = *partial_.Wrap;
        const Provisional& guess = partial_.Guess;
        const bool far =
            offset >= 0 ? offset - wrap.Done() > budget || (guess.Wrap && offset >= guess.Anchor)
                        : (sub - static_cast<int>(wrap.Breaks().size())) * CharsPerLine() > budget ||
                              (guess.Wrap && sub >= guess.Sub);
        if (far)
            return ProvisionalLine(line, offset, sub, anchor, out);
    }
    for (;;) {
        const ChainWrap& wrap = *partial_.Wrap;
        const std::vector<int32_t>& breaks = wrap.Breaks();
        if (offset >= 0 ? wrap.Done() > offset : static_cast<int>(breaks.size()) > sub) {
            const int k = offset >= 0 ? static_cast<int>(std::upper_bound(breaks.begin(), breaks.end(), offset) -
                                                         breaks.begin())
                                      : sub;
            *out = ChainLine(wrap, 0, 0, k);
            out->Hard = line;
            return true;
        }
        if (budget <= 0)
            return ProvisionalLine(line, offset, sub, anchor, out);
        const long long part = std::min<long long>(budget, part_);
        budget -= part;
        if (WrapPart(line, static_cast<int>(part)))
            return false;
    }
}

TextModel::DisplayLine TextModel::ChainLine(const ChainWrap& chain, int from, int first, int k) const {
    const std::vector<int32_t>& breaks = chain.Breaks();
    const int count = static_cast<int>(breaks.size());
    k = std::clamp(k, 0, chain.Finished() ? count : std::max(0, count - 1));
    DisplayLine d;
    d.Sub = first + k;
    d.Start = partial_.Start + (k > 0 ? breaks[k - 1] : from);
    d.Last = k == count && chain.Finished();
    // (Callers wrap far enough that line k is complete; a line still under way runs on to the
    // line's end.)
    d.End = partial_.Start + (k < count ? breaks[k] : partial_.Content);
    return d;
}

double TextModel::CharsPerLine() const {
    return std::max(1.0, double(std::max(width_, 1.f)) / metrics_->AverageWidth());
}

int TextModel::WordStart(int offset) const {
    const int reach = partial_.Wrap->Done();
    const int from = std::max(reach + 1, std::min(offset, partial_.Content - 1));
    int at = from;
    for (int back = 0;; ++back, --at) {
        if (back == 256 || at <= reach + 1) {
            at = from; // a word longer than that: the place itself
            break;
        }
        const char16_t before = store_.At(partial_.Start + at - 1);
        if (before == u' ' || before == u'\t')
            break;
    }
    while (at < partial_.Content - 1 && (QChar::isLowSurrogate(store_.At(partial_.Start + at)) ||
                                         QChar::isMark(store_.At(partial_.Start + at))))
        ++at;
    return at;
}

int TextModel::EstimatedSub(int at) const {
    const ChainWrap& exact = *partial_.Wrap;
    const int known = static_cast<int>(exact.Breaks().size());
    return known + 1 + static_cast<int>((at - exact.Done()) / CharsPerLine());
}

std::unique_ptr<ChainWrap> TextModel::ChainFrom(int at) const {
    auto wrap = std::make_unique<ChainWrap>(*metrics_, width_, partial_.Content,
                                            SourceAt(partial_.Start));
    wrap->StartAt(at);
    return wrap;
}

void TextModel::Anchor(int at, int sub, std::unique_ptr<ChainWrap> wrap) const {
    DropGuess();
    Provisional& guess = partial_.Guess;
    guess.Anchor = at;
    guess.Sub = std::max(static_cast<int>(partial_.Wrap->Breaks().size()) + 1, sub);
    guess.Wrap = wrap ? std::move(wrap) : ChainFrom(at);
    ++epoch_;
}

void TextModel::AnchorBefore(int sub) const {
    Provisional& guess = partial_.Guess;
    const int known = static_cast<int>(partial_.Wrap->Breaks().size());
    // A wrap started far enough back, numbered back from the line that holds the old anchor:
    // the lines already shown keep their numbers, whatever the estimate got wrong.
    for (long long lines = guess.Sub - sub + AnchorLead;; lines *= 2) {
        const int oldAnchor = guess.Anchor, oldSub = guess.Sub;
        const long long back = static_cast<long long>(lines * CharsPerLine()) + 256;
        const int at = WordStart(static_cast<int>(std::max<long long>(0, oldAnchor - back)));
        std::unique_ptr<ChainWrap> wrap = ChainFrom(at);
        while (wrap->Done() <= oldAnchor && !wrap->Step(NearChars)) {
        }
        const std::vector<int32_t>& breaks = wrap->Breaks();
        const int k = static_cast<int>(std::upper_bound(breaks.begin(), breaks.end(), oldAnchor) -
                                       breaks.begin());
        Anchor(at, oldSub - k, std::move(wrap));
        // Far enough back, or back at the slices' reach.
        if (guess.Sub <= sub || guess.Sub == known + 1 || at <= partial_.Wrap->Done() + 1)
            return;
    }
}

bool TextModel::ProvisionalLine(int line, int offset, int sub, bool anchor, DisplayLine* out) const {
    Provisional& guess = partial_.Guess;
    const ChainWrap& exact = *partial_.Wrap;
    const int known = static_cast<int>(exact.Breaks().size());
    auto lineHolding = [&](ChainWrap& chain, int from, int first) {
        while (chain.Done() <= offset && !chain.Step(NearChars)) {
        }
        const std::vector<int32_t>& breaks = chain.Breaks();
        const int k = static_cast<int>(std::upper_bound(breaks.begin(), breaks.end(), offset) -
                                       breaks.begin());
        return ChainLine(chain, from, first, k);
    };
    if (offset >= 0) {
        const bool near = guess.Wrap && offset >= guess.Anchor && offset < guess.Wrap->Done() + NearChars;
        if (!near && (anchor || !guess.Wrap)) {
            const int at = WordStart(offset);
            Anchor(at, EstimatedSub(at));
        } else if (!near) {
            // Far from the provisional lines in view: a line of its own, numbered by estimate,
            // so that a look at the caret's line does not move the view's.
            const int at = WordStart(offset);
            *out = lineHolding(*ChainFrom(at), at, EstimatedSub(at));
            out->Hard = line;
            return true;
        }
        *out = lineHolding(*guess.Wrap, guess.Anchor, guess.Sub);
    } else {
        sub = std::max(sub, known + 1);
        if (guess.Wrap && sub < guess.Sub)
            AnchorBefore(sub);
        if (!guess.Wrap ||
            (sub >= guess.Sub + static_cast<int>(guess.Wrap->Breaks().size()) + NearLines &&
             !guess.Wrap->Finished())) {
            // Where display line sub-AnchorLead would start, by estimate.
            const int first = std::max(known + 1, sub - AnchorLead);
            const long long at = exact.Done() + static_cast<long long>((first - known) * CharsPerLine());
            Anchor(WordStart(static_cast<int>(std::min<long long>(at, partial_.Content - 1))), first);
        }
        while (static_cast<int>(guess.Wrap->Breaks().size()) <= sub - guess.Sub &&
               !guess.Wrap->Step(NearChars)) {
        }
        *out = ChainLine(*guess.Wrap, guess.Anchor, guess.Sub, sub - guess.Sub);
    }
    out->Hard = line;
    // The line's estimated count holds every provisional line, and equals them once the
    // provisional wrap has reached the line's end.
    const int count = guess.Sub + static_cast<int>(guess.Wrap->Breaks().size()) + 1;
    const int estimate = static_cast<int>(index_.Line(line).Display);
    if (guess.Wrap->Finished() ? estimate != count : estimate < count + 1)
        index_.SetWrap(line, guess.Wrap->Finished() ? count : count + 1, true, false, nullptr);
    return true;
}

void TextModel::WrapLineNow(int line, const std::vector<int32_t>* old, int editAt, int editEnd,
                            int shift, bool oldShaped) const {
    if (partial_.Line == line)
        DropPartial();
    const LineRecord& r = index_.Line(line);
    const int start = index_.LineStart(line);
    const int content = line < index_.Count() - 1 ? r.Length - 2 : r.Length;
    LineWrap wrap = WrapText(start, content, old, editAt, editEnd, shift, oldShaped);
    index_.SetWrap(line, wrap.Display, false, wrap.Shaped, std::move(wrap.Breaks));
}

void TextModel::EnsureWrapped(int line) const {
    if (partial_.Line == line) {
        while (!WrapPart(line, 1 << 30)) {
        }
        return;
    }
    if (index_.Line(line).Stale)
        WrapLineNow(line);
}

void TextModel::Replace(int start, int removed, std::u16string_view text) {
    const int inserted = static_cast<int>(text.size());
    const int lineCount = index_.Count();
    int firstStart = 0, lastStart = 0;
    const int first = index_.LineAtChar(start, &firstStart);
    const int last = index_.LineAtChar(start + removed, &lastStart);
    const int lastLength = index_.Line(last).Length;
    const bool lastIsFinal = last == lineCount - 1;
    const int regionEndOld = lastStart + lastLength;
    // The old line end of `last` survives when the edit ends before its CR.
    const bool lastEndKept = !lastIsFinal && regionEndOld - 2 >= start + removed;

    // A line edited within itself can reuse its breaks where the wrap that made them is the
    // one that will wrap it again: the greedy wrap (a line without shaping) or the chained one
    // (a line longer than ShapeWhole). The breaks of one layout of a whole short line follow
    // other rules; mixing the kinds would be wrong.
    std::unique_ptr<std::vector<int32_t>> oldBreaks;
    const LineRecord& firstRecord = index_.Line(first);
    const int oldContent = first < lineCount - 1 ? firstRecord.Length - 2 : firstRecord.Length;
    const bool oldChained = oldContent > shapeWhole_;
    const bool oldShaped = firstRecord.Shaped;
    const bool sameLine = first == last && !firstRecord.Stale && (!oldShaped || oldChained);
    if (sameLine && wrap_)
        oldBreaks = index_.TakeBreaks(first);

    // Wrap off, a long line edited within itself stays one display line: no need to measure
    // all of it again (it is drawn in runs, each measured as it comes into view).
    const bool longLineUnwrapped = !wrap_ && first == last && !firstRecord.Stale &&
                                   firstRecord.Length > longLine_;
    DropPartial(); // line numbers and offsets move
    store_.Replace(start, removed, text);
    const int delta = inserted - removed;
    const int n = store_.Length();

    // Line ends in the new text between the region's start and its old end: those in or
    // next to the inserted text, then the surviving old end of `last`.
    std::vector<int32_t> ends;
    const int scanFrom = std::max(firstStart, start - 1);
    const int scanTo = std::min(n - 1, start + inserted); // CR positions < scanTo
    for (int p = scanFrom; p < scanTo; ++p) {
        if (store_.At(p) == u'\r' && store_.At(p + 1) == u'\n') {
            ends.push_back(p + 2);
            ++p;
        }
    }
    int regionEnd = regionEndOld + delta;
    int replaced = last - first + 1;
    if (lastEndKept)
        ends.push_back(regionEnd);
    if (ends.empty() || ends.back() != regionEnd) {
        // The region no longer ends with a line end: it runs on into the next line.
        if (!lastIsFinal) {
            regionEnd += index_.Line(last + 1).Length;
            ++replaced;
        }
    }
    std::vector<int32_t> lengths;
    int from = firstStart;
    for (int end : ends) {
        lengths.push_back(end - from);
        from = end;
    }
    // The rest after the last line end; an empty final line when the text ends with one.
    const bool regionHasFinal = first + replaced == lineCount;
    if (from < regionEnd || regionHasFinal)
        lengths.push_back(regionEnd - from);
    index_.Replace(first, replaced, lengths);

    const int newCount = static_cast<int>(lengths.size());
    const int newContent = first < index_.Count() - 1 ? lengths[0] - 2 : lengths[0];
    // Chained breaks (which may come from layouts) are no use to a short line laid out whole.
    if (oldBreaks && oldChained && oldShaped && newContent <= shapeWhole_)
        oldBreaks.reset();
    if (newCount == 1 && oldBreaks && replaced == 1) {
        const int editAt = start - firstStart;
        WrapLineNow(first, oldBreaks.get(), editAt, editAt + inserted, delta, oldShaped);
        return;
    }
    if (newCount == 1 && replaced == 1 && longLineUnwrapped) {
        const bool shaped = oldShaped || std::any_of(text.begin(), text.end(), [this](char16_t c) {
            return c != u'\t' && metrics_->AdvanceFixed(c) == TextMetrics::NeedsShaping;
        });
        index_.SetWrap(first, 1, false, shaped, nullptr);
        return;
    }
    // The lines of a large paste are left to the background wrap (queries wrap the lines they
    // touch); so are long lines, which are wrapped in slices.
    long long budget = syncWrapLimit_;
    for (int k = 0; k < newCount; ++k) {
        const int content = first + k < index_.Count() - 1 ? lengths[k] - 2 : lengths[k];
        if (budget > 0 && !(wrap_ && lengths[k] > longLine_)) {
            budget -= lengths[k];
            WrapLineNow(first + k);
        } else {
            index_.SetWrap(first + k, Estimate(content), true, false, nullptr);
        }
    }
}

std::pair<int, int> TextModel::HardAndSubAt(int pos) const {
    pos = std::clamp(pos, 0, Length());
    int start = 0;
    const int line = index_.LineAtChar(pos, &start);
    DisplayLine partial;
    if (Sliced(line) && PartialLine(line, pos - start, -1, false, &partial))
        return {line, partial.Sub};
    EnsureWrapped(line);
    const LineRecord& r = index_.Line(line);
    int sub = 0;
    if (r.Breaks)
        sub = static_cast<int>(std::upper_bound(r.Breaks->begin(), r.Breaks->end(), pos - start) -
                               r.Breaks->begin());
    return {line, sub};
}

int TextModel::DisplayFromChar(int pos) const {
    const auto [line, sub] = HardAndSubAt(pos);
    return index_.DisplayStart(line) + sub;
}

TextModel::DisplayLine TextModel::DisplayOf(int hardLine, int sub) const {
    DisplayLine partial;
    if (sub >= 0 && Sliced(hardLine) && PartialLine(hardLine, -1, sub, false, &partial))
        return partial;
    EnsureWrapped(hardLine);
    const LineRecord& r = index_.Line(hardLine);
    const int start = index_.LineStart(hardLine);
    const int content = hardLine < index_.Count() - 1 ? r.Length - 2 : r.Length;
    sub = std::clamp(sub, 0, r.Display - 1);
    DisplayLine d;
    d.Hard = hardLine;
    d.Sub = sub;
    d.Start = start + (sub > 0 ? (*r.Breaks)[sub - 1] : 0);
    d.Last = sub == r.Display - 1;
    d.End = start + (d.Last ? content : (*r.Breaks)[sub]);
    return d;
}

TextModel::DisplayLine TextModel::Display(int d) const {
    d = std::clamp(d, 0, DisplayCount() - 1);
    for (;;) {
        int displayStart = 0;
        const int line = index_.LineAtDisplay(d, &displayStart);
        DisplayLine partial;
        if (Sliced(line) && PartialLine(line, -1, d - displayStart, false, &partial))
            return partial;
        if (index_.Line(line).Stale) {
            // Its count was an estimate; once exact, d may belong to another line.
            WrapLineNow(line);
            d = std::min(d, DisplayCount() - 1);
            continue;
        }
        return DisplayOf(line, d - displayStart);
    }
}

TextModel::DisplayLine TextModel::DisplayAtChar(int pos, bool anchor) const {
    pos = std::clamp(pos, 0, Length());
    int start = 0;
    const int hard = index_.LineAtChar(pos, &start);
    DisplayLine partial;
    if (Sliced(hard) && PartialLine(hard, pos - start, -1, anchor, &partial))
        return partial; // the line holding pos, even where numbers are provisional
    const auto [line, sub] = HardAndSubAt(pos);
    return DisplayOf(line, sub);
}

bool TextModel::NextDisplay(DisplayLine& line) const {
    if (!line.Last)
        line = DisplayOf(line.Hard, line.Sub + 1);
    else if (line.Hard + 1 < HardLineCount())
        line = DisplayOf(line.Hard + 1, 0);
    else
        return false;
    return true;
}

int TextModel::DisplayStart(int d) const {
    if (d < 0 || d >= DisplayCount())
        return -1;
    return Display(d).Start;
}

int TextModel::DisplayLength(int pos) const {
    const DisplayLine d = DisplayAtChar(pos);
    return d.End - d.Start;
}

// --- search -----------------------------------------------------------------------------

namespace {

// The unit at i of s[0, m) with its case folded. A surrogate is folded with its partner
// inside s (letters beyond the 16-bit range have case too); a lone one stays as it is.
char16_t FoldedUnit(const char16_t* s, int i, int m, const char16_t* fold) {
    const char16_t c = s[i];
    if (!QChar::isSurrogate(c))
        return fold[c];
    if (QChar::isHighSurrogate(c) && i + 1 < m && QChar::isLowSurrogate(s[i + 1]))
        return QChar::highSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(c, s[i + 1])));
    if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(s[i - 1]))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(s[i - 1], c)));
    return c;
}

struct Matcher {
    std::u16string Pattern; // folded when the case does not count
    const char16_t* Fold = nullptr;
    // Case folding where the pattern holds surrogates depends on the neighbouring unit, which
    // the skip tables cannot know: every start is then tried.
    bool PairFolding = false;
    int Skip[256];
    int SkipBack[256];

    Matcher(std::u16string_view what, bool matchCase) : Pattern(what) {
        const int m = static_cast<int>(Pattern.size());
        if (!matchCase) {
            Fold = CaseFoldTable();
            PairFolding = std::any_of(what.begin(), what.end(),
                                      [](char16_t c) { return QChar::isSurrogate(c); });
            for (int i = 0; i < m; ++i)
                Pattern[i] = FoldedUnit(what.data(), i, m, Fold);
        }
        for (int& s : Skip)
            s = PairFolding ? 1 : m;
        for (int& s : SkipBack)
            s = PairFolding ? 1 : m;
        if (PairFolding)
            return;
        for (int i = 0; i + 1 < m; ++i)
            Skip[Pattern[i] & 0xFF] = m - 1 - i;
        for (int i = m - 1; i > 0; --i)
            SkipBack[Pattern[i] & 0xFF] = i;
    }
    // The unit at p[i] of a candidate match starting at p, as compared with the pattern.
    char16_t Key(const char16_t* p, int i) const {
        if (!Fold)
            return p[i];
        return PairFolding ? FoldedUnit(p, i, static_cast<int>(Pattern.size()), Fold) : Fold[p[i]];
    }
    bool MatchAt(const char16_t* p) const {
        const int m = static_cast<int>(Pattern.size());
        for (int i = m - 1; i >= 0; --i)
            if (Key(p, i) != Pattern[i])
                return false;
        return true;
    }
    // First match start in [from, n - m] of p[0, n), or -1.
    int First(const char16_t* p, int n, int from) const {
        const int m = static_cast<int>(Pattern.size());
        for (int i = from; i + m <= n;) {
            const char16_t last = Key(p + i, m - 1);
            if (last == Pattern[m - 1] && MatchAt(p + i))
                return i;
            i += Skip[last & 0xFF];
        }
        return -1;
    }
    // Last match start in [0, upTo] of p[0, n), or -1.
    int Last(const char16_t* p, int n, int upTo) const {
        const int m = static_cast<int>(Pattern.size());
        for (int i = std::min(upTo, n - m); i >= 0;) {
            const char16_t first = Key(p + i, 0);
            if (first == Pattern[0] && MatchAt(p + i))
                return i;
            i -= SkipBack[first & 0xFF];
        }
        return -1;
    }
};

} // namespace

bool TextModel::InsidePair(int pos) const {
    return pos > 0 && pos < Length() && dz::InsidePair(store_.At(pos - 1), store_.At(pos));
}

int TextModel::Find(std::u16string_view what, int from, bool matchCase, bool down) const {
    const int m = static_cast<int>(what.size());
    const int n = Length();
    if (m == 0 || m > n)
        return -1;
    from = std::clamp(from, 0, n);
    const Matcher matcher(what, matchCase);
    // A match never starts or ends between the halves of a CR LF pair or a surrogate pair:
    // such a match would select, replace or delete half of one.
    auto whole = [&](int at) { return !InsidePair(at) && !InsidePair(at + m); };
    // Search [lo, hi) as the pieces around the gap, plus the seam between them.
    const int lo = down ? from : 0;
    const int hi = down ? n : from;
    if (hi - lo < m)
        return -1;
    TextStore::Pieces pieces = store_.Range(lo, hi);
    const int firstLength = static_cast<int>(pieces.First.size());
    const int secondLength = static_cast<int>(pieces.Second.size());
    // Matches inside p[0, length) at base, in the search's direction; limit (when >= 0) is
    // the last start to consider, so that the seam does not report matches of a piece.
    auto inPiece = [&](const char16_t* p, int length, int base, int limit) -> int {
        if (down) {
            for (int at = matcher.First(p, length, 0); at >= 0 && (limit < 0 || at <= limit);
                 at = matcher.First(p, length, at + 1))
                if (whole(base + at))
                    return base + at;
        } else {
            for (int at = matcher.Last(p, length, limit < 0 ? length : limit); at >= 0;
                 at = at > 0 ? matcher.Last(p, length, at - 1) : -1)
                if (whole(base + at))
                    return base + at;
        }
        return -1;
    };
    auto seam = [&]() -> int {
        if (secondLength == 0)
            return -1;
        // Matches that start in the first piece and end in the second.
        const int a = std::min(firstLength, m - 1);
        const int b = std::min(secondLength, m - 1);
        if (a == 0)
            return -1;
        std::u16string window(pieces.First.substr(firstLength - a));
        window.append(pieces.Second.substr(0, b));
        return inPiece(window.data(), a + b, lo + firstLength - a, a - 1);
    };
    const char16_t* first = pieces.First.data();
    const char16_t* second = pieces.Second.data();
    int at;
    if (down) {
        if ((at = inPiece(first, firstLength, lo, -1)) >= 0 || (at = seam()) >= 0)
            return at;
        return inPiece(second, secondLength, lo + firstLength, -1);
    }
    if ((at = inPiece(second, secondLength, lo + firstLength, -1)) >= 0 || (at = seam()) >= 0)
        return at;
    return inPiece(first, firstLength, lo, -1);
}

} // namespace dz
