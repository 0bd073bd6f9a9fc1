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

template <class Fn>
void ScanLineEnds(const uint8_t* p, int n, int base, Fn&& fn) {
    const uint8_t* q = p;
    const uint8_t* const end = p + n;
    while (end - q > 1) {
        q = static_cast<const uint8_t*>(std::memchr(q, '\r', static_cast<size_t>(end - q - 1)));
        if (!q)
            break;
        if (q[1] == '\n') {
            fn(base + static_cast<int>(q - p) + 2);
            q += 2;
        } else {
            ++q;
        }
    }
}

// A pass over much of a text lets the memory of borrowed characters go behind it this often.
constexpr int UnloadEvery = 1 << 24;

// The same over [begin, end) of a store, pairs across its blocks included.
template <class Fn>
void ScanLineEnds(const TextStore& store, int begin, int end, Fn&& fn) {
    bool cr = false;
    int unloaded = begin;
    store.ForEachRun(begin, end, [&](const auto* p, int n, int pos) {
        if (cr && p[0] == u'\n')
            fn(pos + 1);
        ScanLineEnds(p, n, pos, fn);
        cr = p[n - 1] == u'\r';
        if (pos + n - unloaded >= UnloadEvery) {
            store.UnloadBorrowed(unloaded, pos + n);
            unloaded = pos + n;
        }
    });
    store.UnloadBorrowed(unloaded, end);
}

// The end of the first CR LF pair at or after from, or -1.
int NextLineEnd(const TextStore& store, int from) {
    int found = -1;
    bool cr = false;
    store.ForEachRun(from, store.Length(), [&](const auto* p, int n, int pos) {
        if (found >= 0)
            return;
        if (cr && p[0] == u'\n') {
            found = pos + 1;
            return;
        }
        for (int i = 0; i + 1 < n; ++i)
            if (p[i] == u'\r' && p[i + 1] == u'\n') {
                found = pos + i + 2;
                return;
            }
        cr = p[n - 1] == u'\r';
    });
    return found;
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
    const double advance = advance_ > 0 ? advance_ : metrics_->AverageWidth();
    const double lines = contentLength * advance / width;
    // A line wrapped in slices shows its count while the slices go on, and the count should
    // grow to the exact one rather than come down to it: it starts a little low (the greedy
    // wrap leaves room at the ends of lines, so it seldom holds fewer lines than this).
    const double estimate = contentLength > shapeWhole_ ? std::floor(lines * 0.97) : std::ceil(lines);
    return std::max(1, static_cast<int>(std::min(estimate, double(contentLength))));
}

void TextModel::SampleAdvance() {
    // Three stretches of the text, line ends left out; a character that needs shaping counts
    // as none (mostly marks), a tab as half a tab stop.
    advance_ = 0;
    const int n = store_.Length();
    int64_t sum = 0;
    long long count = 0;
    for (int at : {0, n / 2, n - n / 4}) {
        const TextStore::Pieces pieces = store_.Range(at, std::min(n, at + (1 << 14)));
        for (std::u16string_view piece : {pieces.First, pieces.Second}) {
            for (char16_t c : piece) {
                if (c == u'\r' || c == u'\n')
                    continue;
                const int32_t a = c == u'\t' ? metrics_->TabFixed() / 2 : metrics_->AdvanceFixed(c);
                sum += std::max(0, a);
                ++count;
            }
        }
    }
    if (count > 0 && sum > 0)
        advance_ = static_cast<float>(double(sum) / count / TextMetrics::Unit);
}

void TextModel::SetText(std::u16string&& text) {
    store_.Assign(text);
    text = std::u16string();
    Reindex();
}

void TextModel::SetText(TextStore&& text) {
    store_ = std::move(text);
    Reindex();
}

void TextModel::Reindex() {
    SampleAdvance();
    index_.Clear();
    const int n = store_.Length();
    // Each line starts stale, with an estimate of its display lines, until wrapped.
    auto indexLines = [&](LineIndex& index, int begin, int end, bool last) {
        int lineStart = begin;
        ScanLineEnds(store_, begin, end, [&](int lineEnd) {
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
        const int end = NextLineEnd(store_, n / 2);
        if (end > 0 && end < n)
            split = end;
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
    slicedLines_.clear();
    widest_ = 0;
    sliceCursor_ = 0;
    bulkBlock_ = -1;
    if (n <= syncWrapLimit_)
        FinishWrap();
    else
        StartBulkWrap();
}

void TextModel::StartBulkWrap() {
    // The characters of a sample of the text are measured first (most texts use few; the
    // threads cannot measure), the rest as the slices meet them.
    const int32_t* const table = metrics_->Table();
    const int length = store_.Length();
    for (int at : {0, length / 2}) {
        const int end = static_cast<int>(std::min<long long>(length, at + (1LL << 16)));
        const TextStore::Pieces sample = store_.Range(at, end);
        for (std::u16string_view piece : {sample.First, sample.Second})
            for (char16_t c : piece)
                if (table[c] == -1)
                    metrics_->AdvanceFixed(c);
    }
    bulkBlock_ = 0;
}

void TextModel::MarkAllStale() {
    // Every line gets an estimate now and its exact count when wrapped (with wrap off the
    // count is exact, and the pass measures the widest line).
    SampleAdvance();
    index_.ResetWrap([this](int content) { return Estimate(content); });
    slicedLines_.clear();
    ++epoch_;
    widest_ = 0;
    sliceCursor_ = 0;
    bulkBlock_ = -1;
    if (store_.Length() <= syncWrapLimit_)
        FinishWrap();
    else
        StartBulkWrap();
}

void TextModel::WrapBlocksOnTwoThreads(int first, int end) {
    const int count = index_.Count();
    const int middle = first + (end - first) / 2;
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
        std::vector<char16_t> chars;
        int from = -1, to = -1; // the characters visited, let go of when done
        try {
            index_.ForBlockLines(k == 0 ? first : middle, k == 0 ? middle : end,
                                 [&](int line, int start, LineRecord& r) {
                if (from < 0)
                    from = start;
                to = start + r.Length;
                if (!r.Stale)
                    return;
                const int content = line < count - 1 ? r.Length - 2 : r.Length;
                if (wrap_ && r.Length > longLine_)
                    return; // wrapped in slices
                // Most lines of most texts: every character plain, and the line fits.
                const int64_t plain = PlainWidth(store_, start, start + content, table);
                if (plain >= 0 && (!wrap_ || plain <= static_cast<int64_t>(std::floor(width * TextMetrics::Unit)))) {
                    r.Display = 1;
                    r.Stale = false;
                    r.Shaped = false;
                    r.Breaks.reset();
                    if (!wrap_)
                        half.Widest = std::max(half.Widest, plain / float(TextMetrics::Unit));
                    return;
                }
                const TextStore::Pieces pieces = store_.Range(start, start + content, chars);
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
                r.Breaks = BreakList(breaks);
                if (!wrap_)
                    half.Widest = std::max(half.Widest, lastWidth);
            });
            store_.UnloadBorrowed(from, to);
        } catch (...) {
            half.Error = std::current_exception();
        }
    };
    // Twice: the characters the first round met unmeasured are measured between the rounds.
    for (int round = 0; round < 2 && index_.StaleCount() > 0; ++round) {
        std::thread second(wrapHalf, 1);
        wrapHalf(0);
        second.join();
        index_.RecountBlocks(first, end);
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
    // A large text is wrapped again in the background, on both cores, whether word wrap was
    // turned on or off or the width changed (the window being resized, perhaps many times a
    // second); the lines in view are settled first.
    wrap_ = wrap;
    width_ = width;
    MarkAllStale();
}

ChainWrap::Source TextModel::SourceAt(int start) const {
    auto scratch = std::make_shared<std::vector<char16_t>>();
    return [this, start, scratch](int from, int to, std::u16string_view* first,
                                  std::u16string_view* second) {
        // The characters stay in the scratch until the next call.
        const TextStore::Pieces pieces = store_.Range(start + from, start + to, *scratch);
        *first = pieces.First;
        *second = pieces.Second;
    };
}

TextModel::LineWrap TextModel::WrapText(int start, int content, const std::vector<int32_t>* old,
                                        int editAt, int editEnd, int shift, bool oldShaped) {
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
    if (!old) {
        const int64_t plain = PlainWidth(store_, start, start + content, metrics_->Table());
        if (plain >= 0 && (!wrap_ || plain <= static_cast<int64_t>(std::floor(width_ * TextMetrics::Unit)))) {
            if (!wrap_)
                widest_ = std::max(widest_, plain / float(TextMetrics::Unit));
            return result;
        }
    }
    TextStore::Pieces pieces = store_.Range(start, start + content, chars_);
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
    if (bulkBlock_ >= 0) {
        // The whole text on two threads, a run of blocks at a time: about four budgets' worth
        // of characters, as the plain lines that make most of a large text cost little each.
        const int blocks = index_.BlockCount();
        if (bulkBlock_ < blocks) {
            int end = bulkBlock_;
            long long chars = 0;
            while (end < blocks && chars < 4LL * budget)
                chars += index_.BlockChars(end++);
            WrapBlocksOnTwoThreads(bulkBlock_, end);
            bulkBlock_ = end;
            return true;
        }
        bulkBlock_ = -1; // what is left (lines that need shaping, long ones) goes below
    }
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
            SlicedLine& entry = SlicedLineFor(longLine);
            if (AfterStep(entry, entry.Wrap->Advance(part)))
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

void TextModel::WrapLineNow(int line, const std::vector<int32_t>* old, int editAt, int editEnd,
                            int shift, bool oldShaped) {
    DropSlicedLine(line);
    const LineRecord& r = index_.Line(line);
    const int start = index_.LineStart(line);
    const int content = line < index_.Count() - 1 ? r.Length - 2 : r.Length;
    LineWrap wrap = WrapText(start, content, old, editAt, editEnd, shift, oldShaped);
    index_.SetWrap(line, wrap.Display, false, wrap.Shaped, std::move(wrap.Breaks));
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
    // Long lines under way elsewhere keep their wrap; those edited start again.
    slicedLines_.erase(std::remove_if(slicedLines_.begin(), slicedLines_.end(),
                                      [&](const std::unique_ptr<SlicedLine>& entry) {
                                          return entry->Line >= first && entry->Line < first + replaced;
                                      }),
                       slicedLines_.end());
    for (std::unique_ptr<SlicedLine>& entry : slicedLines_) {
        if (entry->Line >= first + replaced) {
            entry->Line += newCount - replaced;
            entry->Start += delta;
        }
    }

    const int newContent = first < index_.Count() - 1 ? lengths[0] - 2 : lengths[0];
    // Chained breaks (which may come from layouts) are no use to a short line laid out whole.
    if (oldBreaks && oldChained && oldShaped && newContent <= shapeWhole_)
        oldBreaks.reset();
    if (newCount == 1 && oldBreaks && replaced == 1) {
        const int editAt = start - firstStart;
        WrapLineNow(first, oldBreaks.get(), editAt, editAt + inserted, delta, oldShaped);
        return;
    }
    if (newCount == 1 && replaced == 1 && longLineUnwrapped && lengths[0] > longLine_) {
        const bool shaped = oldShaped || std::any_of(text.begin(), text.end(), [this](char16_t c) {
            return c != u'\t' && metrics_->AdvanceFixed(c) == TextMetrics::NeedsShaping;
        });
        index_.SetWrap(first, 1, false, shaped, nullptr);
        return;
    }
    // The lines of a large paste are left to the background wrap (Settle wraps those the view
    // and the caret are on); so are long lines, which are wrapped in slices.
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
    // Search [lo, hi) in windows of the text as UTF-16 units, each overlapping the next by
    // m - 1 characters so a match across their seam is seen in one of them. The windows start
    // small and double up to a bound: a match near the start (the next of many, as Replace All
    // asks) costs a short copy, a long search few.
    const int lo = down ? from : 0;
    const int hi = down ? n : from;
    if (hi - lo < m)
        return -1;
    constexpr int FirstWindow = 1 << 8, Window = 1 << 20;
    int window = FirstWindow;
    std::vector<char16_t> chars;
    // Matches inside the window [a, b), in the search's direction, starting at or before
    // limit (when >= 0).
    auto inWindow = [&](int a, int b, int limit) -> int {
        chars.resize(size_t(b - a));
        store_.CopyTo(a, b - a, chars.data());
        const char16_t* p = chars.data();
        const int length = b - a;
        if (down) {
            for (int at = matcher.First(p, length, 0); at >= 0 && (limit < 0 || at <= limit);
                 at = matcher.First(p, length, at + 1))
                if (whole(a + at))
                    return a + at;
        } else {
            for (int at = matcher.Last(p, length, length); at >= 0;
                 at = at > 0 ? matcher.Last(p, length, at - 1) : -1)
                if (whole(a + at))
                    return a + at;
        }
        return -1;
    };
    if (down) {
        for (int a = lo; hi - a >= m; a += std::min(window, hi - a), window = std::min(2 * window, Window)) {
            const int b = static_cast<int>(std::min<long long>(hi, 0LL + a + window + m - 1));
            const int at = inWindow(a, b, b < hi ? window - 1 : -1);
            store_.UnloadBorrowed(a, b);
            if (at >= 0)
                return at;
            if (b == hi)
                break;
        }
        return -1;
    }
    for (int b = hi; b - lo >= m; b -= std::min(window, b - lo), window = std::min(2 * window, Window)) {
        const int a = static_cast<int>(std::max<long long>(lo, 0LL + b - window - m + 1));
        const int at = inWindow(a, b, -1);
        store_.UnloadBorrowed(a, b);
        if (at >= 0)
            return at;
        if (a == lo)
            break;
    }
    return -1;
}

} // namespace dz
