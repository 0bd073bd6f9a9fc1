// Replace All on the real edit control: 100,000 occurrences in a text of 10 million
// characters must take at most 0.2 s of work, re-wrapping included. On padsingle's rich text
// area, 100,000 occurrences in one paragraph of 1 MB must take under 1 s, beside the same text
// in lines and beside the edit control.
#include "bench/QtBenchmarkMain.h"
#include "platform/text/edit/TMemo.h"
#include "platform/text/rich/TRichEdit.h"
#include "shared/Search.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace dz;

namespace {

// 100,000 lines of 100 characters (line end included), each holding the search text once.
std::u16string Sample(const std::u16string& what) {
    std::u16string line = u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, ";
    line += what;
    while (line.size() < 98)
        line += u'.';
    line += u"\r\n";
    std::u16string text;
    text.reserve(line.size() * 100000);
    for (int i = 0; i < 100000; ++i)
        text += line;
    return text;
}

// Arguments: word wrap (0/1), match case (0/1), replacement: 0 same length, 1 longer, 2 empty.
void ReplaceAllOccurrences(benchmark::State& state) {
    const bool wordWrap = state.range(0), matchCase = state.range(1);
    const std::u16string what = u"needle";
    const std::u16string with = state.range(2) == 0 ? u"thread" : state.range(2) == 1 ? u"long thread" : u"";
    const std::u16string text = Sample(what);
    TMemo memo;
    memo.resize(800, 600);
    memo.SetWordWrap(wordWrap);
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        memo.SetText(text);
        memo.FinishWrap();
        memo.SetSelStart(0);
        state.ResumeTiming();
        replaced = ReplaceAll(memo, what, with, matchCase).Replaced;
        memo.FinishWrap();
    }
    if (replaced != 100000)
        state.SkipWithError("not every occurrence was replaced");
    state.counters["occurrences"] = replaced;
}
BENCHMARK(ReplaceAllOccurrences)
    ->ArgNames({"wrap", "case", "with"})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 1})
    ->Args({1, 1, 2})
    ->Unit(benchmark::kMillisecond);

// Find Next far from the caret: one press scanning the whole text.
void FindNextAcrossTheText(benchmark::State& state) {
    std::u16string text = Sample(u"needle");
    text += u"haystack";
    TMemo memo;
    memo.SetText(text);
    for (auto _ : state) {
        memo.SetSelStart(0);
        benchmark::DoNotOptimize(FindNext(memo, u"haystack", {state.range(0) != 0, true}));
    }
}
BENCHMARK(FindNextAcrossTheText)->ArgName("case")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// 1,000,000 characters of ten-character words, each word holding the search text "ab" once:
// one paragraph, or lines of ten words (CR LF after each hundred characters).
std::u16string Words1MB(bool lines) {
    std::u16string text;
    text.reserve(1100000);
    for (int i = 0; i < 100000; ++i) {
        text += u"ab cdefgh ";
        if (lines && i % 10 == 9 && i + 1 < 100000)
            text += u"\r\n";
    }
    return text;
}

// Arguments: the text in one paragraph (0) or in lines (1); every second word bold (1) or the
// text plain (0). The area is shown, so the time includes laying out the changed text again.
void RichReplaceAll1MB(benchmark::State& state) {
    const bool lines = state.range(0), formatted = state.range(1);
    const std::u16string text = Words1MB(lines);
    TRichEdit edit;
    edit.resize(800, 600);
    edit.show();
    int replaced = 0;
    double call = 0, paint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (formatted) {
            edit.SetContent([&text](QTextCursor& cursor) {
                QTextCharFormat bold;
                bold.setFontWeight(QFont::Bold);
                const QString all = QString::fromStdU16String(text);
                for (qsizetype at = 0; at < all.size(); at += 10)
                    cursor.insertText(all.mid(at, 10), (at / 10) % 2 ? bold : QTextCharFormat());
            });
        } else {
            edit.SetText(text);
        }
        edit.SetSelStart(0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const double start = ProcessSeconds();
        replaced = ReplaceAll(edit, u"ab", u"xyz", true).Replaced;
        const double replacedAt = ProcessSeconds();
        QCoreApplication::processEvents();
        call += replacedAt - start;
        paint += ProcessSeconds() - replacedAt;
    }
    if (replaced != 100000)
        state.SkipWithError("not every occurrence was replaced");
    state.counters["occurrences"] = replaced;
    // Processor time of the command itself (the search, the edits and the area laying out the
    // changed lines again), and of the paint that follows.
    state.counters["command_ms"] = benchmark::Counter(call * 1000, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paint * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(RichReplaceAll1MB)
    ->ArgNames({"lines", "bold"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// For comparison: one character typed at the end of the same paragraph, until painted (the
// area lays the changed paragraph out again after any edit in it).
void RichKeystroke1MB(benchmark::State& state) {
    const std::u16string text = Words1MB(false);
    TRichEdit edit;
    edit.resize(800, 600);
    edit.show();
    edit.SetContent([&text](QTextCursor& cursor) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        const QString all = QString::fromStdU16String(text);
        for (qsizetype at = 0; at < all.size(); at += 10)
            cursor.insertText(all.mid(at, 10), (at / 10) % 2 ? bold : QTextCharFormat());
    });
    edit.SetSelStart(edit.TextLength());
    QCoreApplication::processEvents();
    bool type = true;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_X : Qt::Key_Backspace, Qt::NoModifier,
                        type ? QStringLiteral("x") : QString());
        QCoreApplication::sendEvent(&edit, &press);
        QCoreApplication::processEvents();
        type = !type;
    }
}
BENCHMARK(RichKeystroke1MB)->Unit(benchmark::kMillisecond)->Iterations(4);

// The same text and replacement on padmulti's edit control.
void MemoReplaceAll1MB(benchmark::State& state) {
    const std::u16string text = Words1MB(state.range(0));
    TMemo memo;
    memo.resize(800, 600);
    memo.show();
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        memo.SetText(text);
        memo.FinishWrap();
        memo.SetSelStart(0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        replaced = ReplaceAll(memo, u"ab", u"xyz", true).Replaced;
        memo.FinishWrap();
        QCoreApplication::processEvents();
    }
    if (replaced != 100000)
        state.SkipWithError("not every occurrence was replaced");
    state.counters["occurrences"] = replaced;
}
BENCHMARK(MemoReplaceAll1MB)->ArgName("lines")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

DADODEZ_QT_BENCHMARK_MAIN()
