// What a screen reader asks of the plain edit control, on a 100 MB text: the character, word,
// line, sentence and paragraph at an offset in the middle, a short range of text, and the
// extents of every character in view as the accessibility bridge computes a range's extents
// (one character at a time). 12 pt Times New Roman, an 800 x 600 control, word wrap on,
// offscreen. See bench/README.md.

#include "bench/QtBenchmarkMain.h"
#include "platform/text/edit/TMemo.h"

#include <QAccessible>
#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace dz;

namespace {

// About 80-character lines of sentences ending in CR LF.
std::u16string Text(size_t size) {
    static const char* const Words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "elit", "sed",
                                        "do", "tempor", "magna", "aliqua", "enim", "veniam"};
    std::u16string text;
    text.reserve(size + 100);
    unsigned n = 1;
    while (text.size() < size) {
        std::string line;
        while (line.size() < 76) {
            n = n * 1103515245u + 12345u;
            line += Words[(n >> 16) % std::size(Words)];
            line += (n >> 8) % 7 == 0 ? ". " : " ";
        }
        line.back() = '.';
        text.append(line.begin(), line.end());
        text += u"\r\n";
    }
    return text;
}

struct Big {
    std::unique_ptr<TMemo> Memo;
    QAccessibleInterface* Iface = nullptr;
    Big() {
        Memo = std::make_unique<TMemo>();
        QFont font("Times New Roman");
        font.setPointSize(12);
        Memo->SetFont(font);
        Memo->resize(800, 600);
        Memo->show();
        Memo->SetText(Text(100u << 20));
        Memo->FinishWrap();
        QCoreApplication::processEvents();
        Iface = QAccessible::queryAccessibleInterface(Memo.get());
    }
};
Big& BigMemo() {
    static Big big;
    return big;
}

void TextAtOffset100MB(benchmark::State& state) {
    Big& big = BigMemo();
    QAccessibleTextInterface* text = big.Iface->textInterface();
    const auto boundary = static_cast<QAccessible::TextBoundaryType>(state.range(0));
    const int middle = big.Memo->TextLength() / 2 + 3;
    int start = 0, end = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(text->textAtOffset(middle, boundary, &start, &end));
    static const char* const Names[] = {"char", "word", "sentence", "paragraph", "line"};
    state.SetLabel(Names[state.range(0)]);
}
BENCHMARK(TextAtOffset100MB)
    ->Arg(QAccessible::CharBoundary)
    ->Arg(QAccessible::WordBoundary)
    ->Arg(QAccessible::SentenceBoundary)
    ->Arg(QAccessible::ParagraphBoundary)
    ->Arg(QAccessible::LineBoundary)
    ->Unit(benchmark::kMicrosecond);

// A line's worth of text from the middle, and the caret and the count every reader polls.
void RangeCaretCount100MB(benchmark::State& state) {
    Big& big = BigMemo();
    QAccessibleTextInterface* text = big.Iface->textInterface();
    const int middle = big.Memo->TextLength() / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text->text(middle, middle + 80));
        benchmark::DoNotOptimize(text->cursorPosition());
        benchmark::DoNotOptimize(text->characterCount());
    }
}
BENCHMARK(RangeCaretCount100MB)->Unit(benchmark::kMicrosecond);

// The extents of the whole screen's text, and of the whole 100 MB text (all but a screen of
// it off the screen), asked character by character as the bridge does.
void RangeExtents100MB(benchmark::State& state) {
    Big& big = BigMemo();
    QAccessibleTextInterface* text = big.Iface->textInterface();
    const int end = state.range(0) ? big.Memo->TextLength() : big.Memo->LineIndex(30);
    for (auto _ : state) {
        QRect all;
        for (int i = 0; i <= end; ++i)
            all |= text->characterRect(i);
        benchmark::DoNotOptimize(all);
    }
    state.SetLabel(state.range(0) ? "whole text" : "the screen");
}
BENCHMARK(RangeExtents100MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

DADODEZ_QT_BENCHMARK_MAIN()
