// UpdateStatusLine as the timers run it: on the plain edit control holding a 1 KB and a
// 100 MB text, word wrap on and off, 12 pt Times New Roman, an 800 x 600 control, offscreen.
// Each iteration moves the caret (so the text really changes and the panel is set), as a
// user typing would; "Idle" runs the refresh with nothing changed but the clock, which is
// the program's usual state. See bench/README.md.

#include "bench/QtBenchmarkMain.h"
#include "platform/app/MemoryStatus.h"
#include "platform/text/edit/TMemo.h"
#include "presets/Presets.h"
#include "shared/StatusLine.h"

#include <QCoreApplication>
#include <QLabel>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

using namespace dz;

namespace {

// About 80-character lines ending in CR LF.
std::u16string CrLfText(size_t size) {
    static const char16_t Line[] = u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor";
    std::u16string text;
    text.reserve(size + 100);
    while (text.size() < size) {
        text += Line;
        text += u"\r\n";
    }
    return text;
}

// One control per (size, wrap), filled once.
TMemo& MemoFor(bool big, bool wrap) {
    static std::map<std::pair<bool, bool>, std::unique_ptr<TMemo>> memos;
    std::unique_ptr<TMemo>& memo = memos[{big, wrap}];
    if (!memo) {
        memo = std::make_unique<TMemo>();
        QFont font("Times New Roman");
        font.setPointSize(12);
        memo->SetFont(font);
        memo->SetWordWrap(wrap);
        memo->resize(800, 600);
        memo->show();
        memo->SetText(CrLfText(big ? (100u << 20) : 1024u));
        memo->FinishWrap();
        QCoreApplication::processEvents();
    }
    return *memo;
}

const char* Label(bool big, bool wrap) {
    static const char* const Labels[] = {"1 KB, wrap off", "1 KB, wrap on", "100 MB, wrap off", "100 MB, wrap on"};
    return Labels[(big ? 2 : 0) + (wrap ? 1 : 0)];
}

// A refresh that changes the panel: the caret moved since the last one.
void UpdateStatusLineMoving(benchmark::State& state) {
    const bool big = state.range(0), wrap = state.range(1);
    TMemo& memo = MemoFor(big, wrap);
    Presets.Language = "english";
    QLabel panel;
    const int start = memo.TextLength() * 2 / 3;
    int step = 0;
    for (auto _ : state) {
        memo.SetSelStart(start + (step++ & 63));
        benchmark::DoNotOptimize(UpdateStatusLine(&memo, panel));
    }
    state.SetLabel(Label(big, wrap));
}
BENCHMARK(UpdateStatusLineMoving)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// A refresh of an idle program: the same text again, so the panel is left alone.
void UpdateStatusLineIdle(benchmark::State& state) {
    const bool big = state.range(0), wrap = state.range(1);
    TMemo& memo = MemoFor(big, wrap);
    Presets.Language = "russian";
    memo.SetSelStart(memo.TextLength() * 2 / 3);
    QLabel panel;
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateStatusLine(&memo, panel));
    state.SetLabel(Label(big, wrap));
}
BENCHMARK(UpdateStatusLineIdle)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The parts of a refresh that do not depend on the text: the memory status and the clock.
void MemoryStatusAndClock(benchmark::State& state) {
    const TStatusSources& sources = SystemStatusSources();
    for (auto _ : state) {
        benchmark::DoNotOptimize(sources.MemoryLoad());
        benchmark::DoNotOptimize(sources.Time());
    }
}
BENCHMARK(MemoryStatusAndClock)->Unit(benchmark::kMicrosecond);

} // namespace

DADODEZ_QT_BENCHMARK_MAIN()
