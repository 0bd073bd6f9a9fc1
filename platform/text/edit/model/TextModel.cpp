#include "platform/text/edit/model/TextModel.h"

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
    // The store first: when it cannot have the memory for the change, nothing has changed.
    store_.Replace(start, removed, text);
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

} // namespace dz
