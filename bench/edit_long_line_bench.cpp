// The plain edit control on one very long line: a repaint of the whole view, a keystroke and a
// caret blink with the caret in the middle of a 10 MB and a 100 MB single line, word wrap on
// and off, the line plain, holding one character that needs shaping, or one in every word; and
// the longest pause of the event loop while such a line is wrapped in the background, and the
// status line refreshed as the programs' timers do it while that wrap runs. 12 pt Times New
// Roman, an 800 x 600 control, offscreen. See bench/README.md.

#include "bench/QtBenchmarkMain.h"
#include "platform/text/edit/TMemo.h"
#include "presets/Presets.h"
#include "shared/StatusLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <random>
#include <string>

using namespace dz;

namespace {

const char16_t* const Words[] = {u"lorem", u"ipsum", u"dolor", u"sit", u"amet", u"consectetur",
                                 u"adipiscing", u"elit", u"sed", u"do", u"eiusmod", u"tempor"};

// One line of words, no line end; shaped 1: one combining mark near its start; shaped 2: a
// combining mark in every word, so every run of the line is laid out by shaping.
std::u16string OneLine(size_t size, int shaped) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> word(0, std::size(Words) - 1);
    std::u16string text;
    text.reserve(size + 20);
    while (text.size() < size) {
        text += Words[word(rng)];
        if (shaped == 2)
            text += u'\u0301';
        text += u' ';
    }
    text.resize(size);
    if (shaped == 1)
        text[100] = u'\u0301';
    return text;
}

struct Case {
    int Megabytes;
    bool Wrap;
    int Shaped;
    bool operator==(const Case& o) const {
        return Megabytes == o.Megabytes && Wrap == o.Wrap && Shaped == o.Shaped;
    }
};

Case CaseOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), state.range(1) != 0, static_cast<int>(state.range(2))};
}

// One memo at a time (a 100 MB line takes 200 MB of store), the caret in the middle.
TMemo& MemoFor(const Case& c) {
    // Left to the end of the process, which outlives the application object.
    static TMemo* memo = nullptr;
    static Case current{0, false, 0};
    if (!memo || !(current == c)) {
        delete memo;
        memo = new TMemo();
        QFont font("Times New Roman");
        font.setPointSize(12);
        memo->SetFont(font);
        memo->SetWordWrap(c.Wrap);
        memo->resize(800, 600);
        memo->show();
        memo->SetText(OneLine(size_t(c.Megabytes) << 20, c.Shaped));
        memo->FinishWrap();
        memo->setFocus();
        memo->SetSelStart(memo->TextLength() / 2);
        // The first edit moves the store's gap to the caret (a copy of the text, once).
        memo->ReplaceSel(u"x", true);
        memo->SetSel(memo->SelStart() - 1, memo->SelStart());
        memo->ReplaceSel(u"", true);
        memo->viewport()->repaint();
        QCoreApplication::processEvents();
        current = c;
    }
    return *memo;
}

std::string Label(const Case& c) {
    return std::to_string(c.Megabytes) + " MB line, wrap " + (c.Wrap ? "on" : "off") +
           (c.Shaped == 2 ? ", dense shaping" : c.Shaped ? ", shaped" : ", plain");
}

void Repaint(benchmark::State& state) {
    const Case c = CaseOf(state);
    TMemo& memo = MemoFor(c);
    for (auto _ : state)
        memo.viewport()->repaint();
    state.SetLabel(Label(c));
}

// A typed character and a Backspace, each with the repaint it asks for.
void Keystroke(benchmark::State& state) {
    const Case c = CaseOf(state);
    TMemo& memo = MemoFor(c);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    for (auto _ : state) {
        QApplication::sendEvent(&memo, &x);
        memo.viewport()->repaint();
        QApplication::sendEvent(&memo, &back);
        memo.viewport()->repaint();
    }
    state.SetLabel(Label(c) + ", per two keys");
}

// What one blink costs: the caret's own small repaint.
void CaretBlink(benchmark::State& state) {
    const Case c = CaseOf(state);
    TMemo& memo = MemoFor(c);
    const QRect caret = memo.CharacterRect(memo.SelStart()).adjusted(-1, 0, 1, 0);
    for (auto _ : state)
        memo.viewport()->repaint(caret);
    state.SetLabel(Label(c));
}

// CPU time of this thread, in seconds: on a busy machine the wall time of a pause counts
// the other processes' turns too.
double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The longest time the event loop waits while a width change re-wraps the line in the
// background (a zero timer stamps every turn of the loop).
void RewrapPause(benchmark::State& state) {
    const Case c = CaseOf(state);
    TMemo& memo = MemoFor(c);
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        double lastCpu = ThreadCpu(), longestCpu = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
            const double cpu = ThreadCpu();
            longestCpu = std::max(longestCpu, cpu - lastCpu);
            lastCpu = cpu;
        });
        tick.start(0);
        // The width changes inside the event loop, as a resize of the window does it.
        QTimer::singleShot(1, &memo, [&] { memo.resize(narrow ? 700 : 800, 600); });
        QCoreApplication::processEvents();
        while (memo.WrapPending() || clock.elapsed() < 10)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        state.SetIterationTime(longest / 1e9);
        state.counters["longest pause, CPU ms"] = longestCpu * 1e3;
    }
    state.SetLabel(Label(c) + ", longest pause");
}

// The status line refreshed every 10 ms (padsingle's timer) while a width change re-wraps the
// line in the background, the view at 90 % of the line and the caret at 50 %, far from it:
// the longest refresh (and the longest of its line queries alone), the time until the wrap is
// done, the refreshes that showed a column outside the caret's line (below 1 or beyond its
// length + 1), and those that showed a smaller line count than the one before.
void StatusWhileWrapping(benchmark::State& state) {
    const Case c = CaseOf(state);
    TMemo& memo = MemoFor(c);
    Presets.Language = "english";
    QLabel panel;
    for (auto _ : state) {
        memo.SetSelStart(memo.TextLength() / 2);
        QScrollBar* bar = memo.verticalScrollBar();
        bar->setValue(static_cast<int>(bar->maximum() * 0.9));
        QCoreApplication::processEvents();
        qint64 longest = 0, longestQueries = 0;
        double longestCpu = 0;
        int refreshes = 0, wrongColumns = 0, countDown = 0, lastCount = 0;
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, [&] {
            QElapsedTimer one;
            one.start();
            const double cpu = ThreadCpu();
            UpdateStatusLine(&memo, panel);
            longestCpu = std::max(longestCpu, ThreadCpu() - cpu);
            longest = std::max(longest, one.nsecsElapsed());
            ++refreshes;
            one.restart();
            const TCaretPlace place = StatusCaretPlace(&memo); // the line queries alone
            longestQueries = std::max(longestQueries, one.nsecsElapsed());
            if (place.Column < 1 || place.Column > memo.LineLength(memo.SelStart()) + 1)
                ++wrongColumns;
            countDown += place.Lines < lastCount;
            lastCount = place.Lines;
        });
        refresh.start(10);
        QElapsedTimer clock;
        clock.start();
        const double cpu = ThreadCpu();
        const int width = memo.width() == 800 ? 700 : 800;
        QTimer::singleShot(1, &memo, [&] { memo.resize(width, 600); });
        QCoreApplication::processEvents();
        while (memo.WrapPending() || clock.elapsed() < 10)
            QCoreApplication::processEvents();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["wrap CPU s"] = ThreadCpu() - cpu;
        state.counters["longest refresh ms"] = longest / 1e6;
        state.counters["longest refresh CPU ms"] = longestCpu * 1e3;
        state.counters["longest queries us"] = longestQueries / 1e3;
        state.counters["refreshes"] = refreshes;
        state.counters["wrong columns"] = wrongColumns;
        state.counters["count went down"] = countDown;
    }
    state.SetLabel(Label(c) + ", wrap time");
}

void Cases(benchmark::internal::Benchmark* b) {
    for (int mb : {10, 100})
        for (int wrap : {0, 1})
            for (int shaped : {0, 1, 2})
                if (shaped < 2 || mb == 10) // shaping 100 MB to set up takes minutes
                    b->Args({mb, wrap, shaped});
}

BENCHMARK(Repaint)->Apply(Cases)->Unit(benchmark::kMillisecond);
BENCHMARK(Keystroke)->Apply(Cases)->Unit(benchmark::kMillisecond);
BENCHMARK(CaretBlink)->Apply(Cases)->Unit(benchmark::kMillisecond);
BENCHMARK(RewrapPause)
    ->Args({100, 1, 0})
    ->Args({10, 1, 1})
    ->Args({10, 1, 2})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StatusWhileWrapping)
    ->Args({10, 1, 2})
    ->Args({100, 1, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

DADODEZ_QT_BENCHMARK_MAIN()
