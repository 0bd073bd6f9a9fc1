// The plain edit control on large texts: loading, the status-line queries, typing, re-wrap
// after a width or font change, search. 12 pt Times New Roman, an 800 x 600 control, word wrap
// on unless a name says otherwise. Runs offscreen; see bench/README.md.

#include "bench/QtBenchmarkMain.h"
#include "platform/text/edit/TMemo.h"
#include "platform/text/TextLoader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

using namespace dz;

namespace {

const char* const Words[] = {
    "lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do",
    "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua", "enim",
    "ad", "minim", "veniam", "quis", "nostrud", "exercitation", "ullamco", "laboris", "nisi",
    "aliquip", "ex", "ea", "commodo", "consequat", "duis", "aute", "irure", "in", "voluptate"};

// About 80-character lines ending in CR LF, each starting "L<number>:", like the peer files.
std::string CrLfText(size_t size) {
    std::mt19937 rng(static_cast<unsigned>(size));
    std::uniform_int_distribution<int> word(0, std::size(Words) - 1), cut(0, 4);
    std::string text;
    text.reserve(size + 100);
    for (int i = 1; text.size() < size; ++i) {
        std::string line = "L" + std::to_string(10000000 + i).substr(1) + ":";
        while (line.size() < 78)
            line += std::string(" ") + Words[word(rng)];
        line.resize(78 - cut(rng));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line;
        text += "\r\n";
    }
    return text;
}

// One line of words, no line end.
std::string OneLine(size_t size) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> word(0, std::size(Words) - 1);
    std::string text;
    text.reserve(size + 20);
    while (text.size() < size)
        text += std::string(Words[word(rng)]) + " ";
    text.resize(size);
    return text;
}

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

QFont BenchFont() {
    QFont font("Times New Roman");
    font.setPointSize(12);
    return font;
}

std::unique_ptr<TMemo> MakeMemo(bool wrap = true) {
    auto memo = std::make_unique<TMemo>();
    memo->SetFont(BenchFont());
    memo->SetWordWrap(wrap);
    memo->resize(800, 600);
    memo->show();
    QCoreApplication::processEvents();
    return memo;
}

// The 100 MB text, made and written once.
struct Big {
    QTemporaryDir Dir;
    QString Path;
    std::u16string Text;
    Big() {
        const std::string bytes = CrLfText(100u << 20);
        Path = Dir.filePath("crlf_100mb.txt");
        QFile file(Path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.close();
        Text = Widen(bytes);
    }
};
Big& BigText() {
    static Big big;
    return big;
}

TMemo& BigMemo() {
    static std::unique_ptr<TMemo> memo = [] {
        auto m = MakeMemo();
        m->SetText(std::u16string(BigText().Text));
        m->FinishWrap();
        return m;
    }();
    return *memo;
}

void LoadFile100MB(benchmark::State& state) {
    const QString path = BigText().Path;
    for (auto _ : state) {
        auto memo = MakeMemo();
        LoadedText loaded = LoadTextFile(path);
        memo->SetText(std::move(loaded.Text));
        memo->FinishWrap(); // until the line count is exact
        state.counters["lines"] = memo->LineCount();
        state.PauseTiming();
        memo.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(LoadFile100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the status line asks ten times a second, on a 1 KB and on the 100 MB text.
void StatusQueries(benchmark::State& state) {
    static std::unique_ptr<TMemo> small;
    TMemo* memo;
    if (state.range(0) == 0) {
        if (!small) {
            small = MakeMemo();
            small->SetText(Widen(CrLfText(1024)));
        }
        memo = small.get();
    } else {
        memo = &BigMemo();
    }
    memo->SetSelStart(memo->TextLength() * 2 / 3);
    for (auto _ : state) {
        const int line = memo->LineFromChar(memo->SelStart());
        benchmark::DoNotOptimize(memo->LineIndex(line));
        benchmark::DoNotOptimize(memo->LineCount());
        benchmark::DoNotOptimize(memo->LineLength(memo->LineIndex(memo->LineCount() - 1)));
    }
    state.SetLabel(state.range(0) == 0 ? "1 KB, all four queries" : "100 MB, all four queries");
}
BENCHMARK(StatusQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Typing one character (and taking it away again, so the text stays as it was) in the
// middle of the 100 MB text.
void TypeChar100MB(benchmark::State& state) {
    TMemo& memo = BigMemo();
    const int at = memo.TextLength() / 2 + 7;
    memo.SetSelStart(at);
    memo.ReplaceSel(u"x", true); // the first edit there moves the store's gap
    memo.SetSel(at, at + 1);
    memo.ReplaceSel(u"", true);
    for (auto _ : state) {
        memo.SetSelStart(at);
        memo.ReplaceSel(u"x", true);
        memo.SetSel(at, at + 1);
        memo.ReplaceSel(u"", true);
    }
    state.SetLabel("insert + delete");
}
BENCHMARK(TypeChar100MB)->Unit(benchmark::kMicrosecond);

// The same in a 10 MB single wrapped line: the re-wrap runs from the edit until the breaks
// agree again.
void TypeChar10MBLine(benchmark::State& state) {
    auto memo = MakeMemo();
    memo->SetText(Widen(OneLine(10u << 20)));
    memo->FinishWrap();
    const int at = memo->TextLength() / 2;
    for (auto _ : state) {
        memo->SetSelStart(at);
        memo->ReplaceSel(u"x", true);
        memo->SetSel(at, at + 1);
        memo->ReplaceSel(u"", true);
    }
    state.counters["display lines"] = memo->LineCount();
    state.SetLabel("insert + delete");
}
BENCHMARK(TypeChar10MBLine)->Unit(benchmark::kMicrosecond);

// Re-wrapping all of the 100 MB text after the width changes (and after a font change).
void Rewrap100MB(benchmark::State& state) {
    TMemo& memo = BigMemo();
    bool narrow = false;
    QFont other = BenchFont();
    other.setPointSize(13);
    for (auto _ : state) {
        narrow = !narrow;
        if (state.range(0) == 0)
            memo.resize(narrow ? 700 : 800, 600);
        else
            memo.SetFont(narrow ? other : BenchFont());
        memo.FinishWrap();
    }
    state.counters["lines"] = memo.LineCount();
    memo.resize(800, 600);
    memo.SetFont(BenchFont());
    memo.FinishWrap();
    state.SetLabel(state.range(0) == 0 ? "width change" : "font change");
}
BENCHMARK(Rewrap100MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

// Finding a string near the end of the 100 MB text, starting at position 0.
void FindNearEnd100MB(benchmark::State& state) {
    TMemo& memo = BigMemo();
    const int lastLine = memo.LinesCount() - 10;
    const std::u16string what = memo.Line(lastLine).substr(0, 9); // "L<number>:"
    for (auto _ : state) {
        const int at = memo.FindText(what, 0, state.range(0) != 0, true);
        if (at < 0)
            state.SkipWithError("not found");
    }
    state.SetLabel(state.range(0) ? "match case" : "ignore case");
}
BENCHMARK(FindNearEnd100MB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

DADODEZ_QT_BENCHMARK_MAIN()
