// Whole-window timings of padsingle, as the program runs them: the window created on a file
// given on its command line and shown, until the event loop is idle; a key press in a large
// document; the processor time an idle window takes with its 10 ms status refresh.
//
//   padsingle_bench [FOLDER]      (writes its sample files into FOLDER, default a temporary one)
//
// Prints wall and processor time of each measure and the process's peak resident memory
// (VmHWM). Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "padsingle/Unit1.h"
#include "platform/app/Application.h"
#include "platform/text/rich/TRichEdit.h"
#include "platform/text/rtf/RtfWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix(key);
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

const char* const Words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                             "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore",
                             "magna", "текст", "строка"};

// About size bytes of lines of about 78 characters with CR LF.
QByteArray PlainSample(size_t size) {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> word(0, std::size(Words) - 1);
    QByteArray out;
    out.reserve(static_cast<qsizetype>(size + 100));
    for (int i = 1; static_cast<size_t>(out.size()) < size; ++i) {
        QByteArray line = "L" + QByteArray::number(i) + ":";
        while (line.size() < 78)
            line += QByteArray(" ") + Words[word(rng)];
        out += line + "\r\n";
    }
    return out;
}

// A formatted document of about size bytes of RTF: words in changing faces, sizes, styles
// and colours, paragraphs of changing alignment.
QByteArray RtfSample(size_t size) {
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> word(0, std::size(Words) - 1), pick(0, 7);
    const char* const faces[] = {"Times New Roman", "Arial", "Courier New"};
    const QColor colors[] = {QColor(), Qt::red, Qt::darkBlue, Qt::darkGreen};
    dz::RtfDocument document;
    QByteArray bytes;
    for (int paragraph = 0;; ++paragraph) {
        for (int w = 0; w < 14; ++w) {
            dz::RtfCharFormat format;
            const int p = pick(rng);
            format.FontName = QString::fromLatin1(faces[p % 3]);
            format.FontSize = 20 + 2 * (p % 4);
            format.Bold = p == 1 || p == 5;
            format.Italic = p == 2;
            format.Underline = p == 3;
            format.Color = colors[p % 4];
            document.Append(QString::fromUtf8(Words[word(rng)]) + ' ', format);
        }
        if (paragraph % 200 == 199) {
            bytes = dz::WriteRtf(document);
            if (static_cast<size_t>(bytes.size()) >= size)
                return bytes;
        }
        document.Append(QStringLiteral("\r\n"), dz::RtfCharFormat());
        document.Paragraphs.back().Alignment = static_cast<dz::RtfAlignment>(paragraph % 3);
    }
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Runs the event loop until it has nothing left to do.
void UntilIdle() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::processEvents();
}

struct Opened {
    std::unique_ptr<padsingle::TForm1> Form;
    double WallMs, CpuMs;
};

Opened Open(const QString& path) {
    QElapsedTimer wall;
    const double cpu = CpuMs();
    wall.start();
    auto form = std::make_unique<padsingle::TForm1>(QStringList{path});
    form->show();
    UntilIdle();
    return {std::move(form), double(wall.nsecsElapsed()) / 1e6, CpuMs() - cpu};
}

// A key press and release on a widget, as the keyboard sends them.
void PressKey(QWidget* widget, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    dz::TApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    qputenv("DADODEZ_PRESETS", QFile::encodeName(folder + "/presets.dat"));
    const QString rtf = folder + "/formatted_2mb.rtf", plain = folder + "/plain_20mb.txt";
    WriteFile(rtf, RtfSample(2 * 1000 * 1000));
    WriteFile(plain, PlainSample(20 * 1000 * 1000));
    std::printf("files: %s (%lld bytes), %s (%lld bytes)\n", qPrintable(rtf), QFile(rtf).size(), qPrintable(plain),
                QFile(plain).size());

    {
        std::vector<double> walls, cpus;
        for (int i = 0; i < 5; ++i) {
            Opened opened = Open(rtf);
            walls.push_back(opened.WallMs);
            cpus.push_back(opened.CpuMs);
        }
        std::printf("OpenRtf2MB: median wall %.0f ms, cpu %.0f ms (target <= 1000 ms)\n", Median(walls), Median(cpus));
    }

    const long baseKiB = StatusKiB("VmRSS:");
    Opened opened = Open(plain);
    std::printf("opened: %d characters, %d lines\n", opened.Form->memo1->TextLength(), opened.Form->memo1->LineCount());
    std::printf("OpenPlain20MB: wall %.0f ms, cpu %.0f ms (target <= 3000 ms); peak %ld KiB, "
                "%ld KiB over the %ld KiB before (file %lld KiB; target <= 10x)\n",
                opened.WallMs, opened.CpuMs, StatusKiB("VmHWM:"), StatusKiB("VmHWM:") - baseKiB, baseKiB,
                QFile(plain).size() / 1024);

    padsingle::TForm1& form = *opened.Form;
    form.memo1->SetSelStart(form.memo1->TextLength() / 2);
    std::vector<double> keys;
    for (int i = 0; i < 41; ++i) {
        QElapsedTimer wall;
        wall.start();
        if (i % 2)
            PressKey(form.memo1, Qt::Key_Backspace, QString());
        else
            PressKey(form.memo1, Qt::Key_X, QStringLiteral("x"));
        form.memo1->viewport()->repaint();
        keys.push_back(double(wall.nsecsElapsed()) / 1e6);
    }
    std::printf("KeyPress20MB: median %.2f ms, max %.2f ms (target <= 16 ms)\n", Median(keys),
                *std::max_element(keys.begin(), keys.end()));

    for (bool wrap : {false, true}) {
        if (wrap) {
            form.Wordwrap1Click();
            form.memo1->FinishLayout();
            UntilIdle();
        }
        QElapsedTimer wall;
        const double cpu = CpuMs();
        wall.start();
        RunFor(5000);
        const double share = (CpuMs() - cpu) / double(wall.elapsed()) * 100;
        std::printf("IdleWithStatusRefresh20MB%s: %.2f %% of one core over %lld ms (target < 2 %%)\n",
                    wrap ? "Wrapped" : "", share, wall.elapsed());
    }
    return 0;
}
