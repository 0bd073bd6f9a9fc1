// The full-screen view and the appearance commands of padmulti on large documents, with the
// real frame, document windows and view on the event loop:
//
//   * F11 on a 100 MB document until the view has painted its first screen (its wrap goes on
//     in the background), and Esc until the document holds the text again: once with the
//     text unchanged, once with one character typed in the middle of it;
//   * the peak resident memory (VmHWM) while doing so, against the resident memory of the
//     program holding that one document;
//   * Font (a new size) and Word wrap over three 30 MB documents, until the command has
//     returned and the frame has painted.
//
//   fullscreen_bench [--repeat N]       (default 3; every figure is the median of the runs)
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "padmulti/Unit1.h"
#include "padmulti/Unit4.h"
#include "padmulti/Unit5.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/text/edit/TMemo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// CPU time of the process so far (user + system): on a busy machine the wall time includes
// waiting for a core.
qint64 CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Starts a new peak: VmHWM is set back to the present resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// About 80-character lines of words with CR LF, each starting with its number.
std::u16string SampleText(size_t size) {
    static const char16_t* const words[] = {u"lorem", u"ipsum", u"dolor", u"sit", u"amet", u"consectetur",
                                            u"adipiscing", u"elit", u"sed", u"do", u"eiusmod", u"tempor"};
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> word(0, std::size(words) - 1);
    std::u16string text;
    text.reserve(size + 100);
    for (int i = 1; text.size() < size; ++i) {
        const size_t start = text.size();
        text += u"L" + QString::number(i).toStdU16String() + u":";
        while (text.size() - start < 78)
            text += std::u16string(u" ") + words[word(rng)];
        text += u"\r\n";
    }
    return text;
}

void WriteFile(const QString& path, const std::u16string& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray bytes = QString::fromStdU16String(text).toUtf8();
    file.write(bytes);
}

void WaitForWrap(const QList<TForm4*>& documents, const dz::TMemo* view = nullptr) {
    auto pending = [&] {
        for (TForm4* document : documents)
            if (document->Memo1->WrapPending())
                return true;
        return view && view->WrapPending();
    };
    while (pending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct Took {
    qint64 Wall, Cpu;
};

// Runs a command and the event loop until the window it shows has painted once.
Took TimeUntilPainted(QWidget& window, const std::function<void()>& command) {
    QElapsedTimer clock;
    clock.start();
    const qint64 cpu = CpuMs();
    command();
    window.repaint(); // what the next turn of the event loop would paint, at once
    QCoreApplication::processEvents();
    return {clock.elapsed(), CpuMs() - cpu};
}

void PressEscape(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QCoreApplication::sendEvent(widget, &press);
}

// The medians of the wall and the CPU times, as "wall ms (cpu ms)".
QByteArray Median(std::vector<Took> values) {
    auto median = [&](qint64 Took::*field) {
        std::vector<qint64> v;
        for (const Took& t : values)
            v.push_back(t.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return QStringLiteral("%1 ms (cpu %2 ms)").arg(median(&Took::Wall), 6).arg(median(&Took::Cpu), 5).toUtf8();
}

// The font dialog confirmed on a given font, the colour dialog on a given colour.
class AnsweringDialogs : public dz::QtDialogs {
public:
    dz::FontChoice Font;
    std::optional<dz::FontChoice> ChooseFont(QWidget*, const dz::FontChoice&) override { return Font; }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int repeat = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--repeat")
            repeat = std::max(1, std::atoi(argv[i + 1]));
    QTemporaryDir dir;
    qputenv("DADODEZ_PRESETS", QFile::encodeName(dir.filePath("presets.dat")));
    const QString big = dir.filePath("big.txt"), medium = dir.filePath("medium.txt");
    WriteFile(big, SampleText(100u << 20));
    WriteFile(medium, SampleText(30u << 20));

    dz::TApplication app(argc, argv);
    AnsweringDialogs dialogs;
    dz::SetDialogs(&dialogs);
    TForm1 frame;
    TForm5 view;
    frame.resize(800, 600);
    frame.show();
    while (!frame.StartupDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // --- F11 and Esc on one 100 MB document ----------------------------------------------
    TForm4* document = frame.ActiveDocument();
    document->LoadFile(big);
    WaitForWrap(frame.Documents());
    QCoreApplication::processEvents();
    const long single = StatusKiB("VmRSS:");
    ResetPeak();
    std::vector<Took> show, back, backEdited;
    std::vector<qint64> viewWrap;
    for (int run = 0; run < repeat; ++run) {
        show.push_back(TimeUntilPainted(view, [&] { frame.Fullscreen1Click(); }));
        QElapsedTimer wrap;
        wrap.start();
        WaitForWrap({}, view.Memo1);
        viewWrap.push_back(wrap.elapsed());
        back.push_back(TimeUntilPainted(frame, [&] { PressEscape(view.Memo1); }));

        frame.Fullscreen1Click();
        view.Memo1->SetSel(view.Memo1->TextLength() / 2, view.Memo1->TextLength() / 2);
        view.Memo1->ReplaceSel(u"x", true);
        backEdited.push_back(TimeUntilPainted(frame, [&] { PressEscape(view.Memo1); }));
        // Back to the file's text for the next run.
        document->Memo1->SetSel(document->Memo1->TextLength() / 2, document->Memo1->TextLength() / 2 + 1);
        document->Memo1->ReplaceSel(u"", false);
        WaitForWrap(frame.Documents());
    }
    const long peak = StatusKiB("VmHWM:");
    std::printf("100 MB document (%d characters), median of %d runs\n", document->Memo1->TextLength(), repeat);
    std::sort(viewWrap.begin(), viewWrap.end());
    std::printf("  F11 until the view has painted      %s   (target <= 500)\n", Median(show).constData());
    std::printf("  the view's wrap done in background  %6lld ms\n", viewWrap[viewWrap.size() / 2]);
    std::printf("  Esc, text unchanged                 %s   (target <= 500)\n", Median(back).constData());
    std::printf("  Esc, one character typed            %s   (target <= 500)\n", Median(backEdited).constData());
    std::printf("  resident with the one document      %6ld MiB\n", single / 1024);
    std::printf("  peak during F11 and Esc             %6ld MiB = %.2f x   (target <= 2.5 x)\n", peak / 1024,
                static_cast<double>(peak) / single);

    // --- Font and Word wrap over three 30 MB documents -------------------------------------
    document->Memo1->SetText(std::u16string());
    for (int i = 0; i < 2; ++i)
        frame.Create1Click();
    for (TForm4* each : frame.Documents())
        each->LoadFile(medium);
    WaitForWrap(frame.Documents());
    std::vector<Took> font, wrapOff, wrapOn;
    for (int run = 0; run < repeat; ++run) {
        dialogs.Font.Font = QFont(QStringLiteral("Times New Roman"), run % 2 ? 12 : 14);
        font.push_back(TimeUntilPainted(frame, [&] { frame.Font1Click(); }));
        WaitForWrap(frame.Documents());
        wrapOff.push_back(TimeUntilPainted(frame, [&] { frame.Wordwrap1Click(); }));
        WaitForWrap(frame.Documents());
        wrapOn.push_back(TimeUntilPainted(frame, [&] { frame.Wordwrap1Click(); }));
        WaitForWrap(frame.Documents());
    }
    std::printf("three 30 MB documents, median of %d runs\n", repeat);
    std::printf("  Font (a new size) until painted     %s   (target <= 500)\n", Median(font).constData());
    std::printf("  Word wrap off until painted         %s   (target <= 500)\n", Median(wrapOff).constData());
    std::printf("  Word wrap on until painted          %s   (target <= 500)\n", Median(wrapOn).constData());
    dz::SetDialogs(nullptr);
    return 0;
}
