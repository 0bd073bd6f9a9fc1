// Replace All on the real edit control: 100,000 occurrences in a text of 10 million
// characters must take at most 0.2 s of work, re-wrapping included.
#include "bench/QtBenchmarkMain.h"
#include "platform/text/edit/TMemo.h"
#include "shared/Search.h"

#include <QApplication>
#include <benchmark/benchmark.h>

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

} // namespace

DADODEZ_QT_BENCHMARK_MAIN()
