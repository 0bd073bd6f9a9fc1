// Whole-program load of a large file into the plain edit control, as padmulti does it: a
// window with an 800 x 600 TMemo (12 pt Times New Roman, word wrap on), the file read,
// decoded, indexed and wrapped until the line count is exact, with the event loop running.
// Prints the time of each phase and the process's peak resident memory (VmHWM).
//
//   edit_load_bench [FILE] [--nowrap]      (without FILE a 100 MB CR LF file is generated)
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "platform/text/edit/TMemo.h"
#include "platform/text/TextLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QEvent>
#include <cstdio>
#include <functional>
#include <fstream>
#include <sys/resource.h>
#include <random>
#include <string>

using namespace dz;

namespace {

long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// CPU time of the process so far (user + system), in ms: on a busy machine the wall time
// includes waiting for a core.
long long CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

void WriteSample(const QString& path, size_t size) {
    static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                                        "adipiscing", "elit", "sed", "do", "eiusmod", "tempor",
                                        "incididunt", "ut", "labore", "et", "dolore", "magna"};
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> word(0, std::size(words) - 1), cut(0, 4);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    std::string chunk;
    size_t written = 0;
    for (int i = 1; written < size; ++i) {
        std::string line = "L" + std::to_string(10000000 + i).substr(1) + ":";
        while (line.size() < 78)
            line += std::string(" ") + words[word(rng)];
        line.resize(78 - cut(rng));
        chunk += line + "\r\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk.data(), static_cast<qint64>(chunk.size()));
            written += chunk.size();
            chunk.clear();
        }
    }
    file.write(chunk.data(), static_cast<qint64>(chunk.size()));
}

// Calls a function when the object it watches is painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<void()> painted) : painted_(std::move(painted)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted_();
        return false;
    }

private:
    std::function<void()> painted_;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString path;
    bool wrap = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--nowrap")
            wrap = false;
        else
            path = QString::fromLocal8Bit(argv[i]);
    }
    QTemporaryDir dir;
    if (path.isEmpty()) {
        path = dir.filePath("crlf_100mb.txt");
        WriteSample(path, 100u << 20);
    }
    const long before = PeakKiB(); // the generator's own memory is not the program's

    QApplication app(argc, argv);
    TMemo memo;
    QFont font("Times New Roman");
    font.setPointSize(12);
    memo.SetFont(font);
    memo.SetWordWrap(wrap);
    memo.resize(800, 600);
    memo.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    const long long cpu0 = CpuMs();
    LoadedText loaded = LoadTextFile(path);
    const qint64 read = clock.elapsed();
    const long long cpuRead = CpuMs();
    memo.SetText(std::move(loaded.Text));
    const qint64 indexed = clock.elapsed();
    const long long cpuIndexed = CpuMs();
    // The first screen: the view's first paint after the text was set.
    qint64 firstPaint = -1;
    PaintWatch watch([&] {
        if (firstPaint < 0)
            firstPaint = clock.elapsed();
    });
    memo.viewport()->installEventFilter(&watch);
    memo.viewport()->update();
    // Let the event loop paint and run the background wrap until the counts are exact.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!memo.WrapPending())
            app.quit();
    });
    poll.start(1);
    app.exec();
    const qint64 exact = clock.elapsed();
    const long long cpuExact = CpuMs();
    std::printf("file              %s\n", qPrintable(path));
    std::printf("                  wall      cpu\n");
    std::printf("read + decode     %5lld ms  %5lld ms\n", static_cast<long long>(read),
                cpuRead - cpu0);
    std::printf("index (SetText)   %5lld ms  %5lld ms\n", static_cast<long long>(indexed - read),
                cpuIndexed - cpuRead);
    std::printf("first screen      %5lld ms  (from the start)\n", static_cast<long long>(firstPaint));
    std::printf("wrap to exact     %5lld ms  %5lld ms\n", static_cast<long long>(exact - indexed),
                cpuExact - cpuIndexed);
    std::printf("total             %5lld ms  %5lld ms\n", static_cast<long long>(exact),
                cpuExact - cpu0);
    std::printf("lines             %d display, %d hard\n", memo.LineCount(), memo.LinesCount());
    std::printf("peak memory       %ld MiB (VmHWM; %ld MiB before the application started)\n",
                PeakKiB() / 1024, before / 1024);
    return 0;
}
