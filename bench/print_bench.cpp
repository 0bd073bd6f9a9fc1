// Whole-program printing of a 1 MB document to a PDF file, as File > Print does it: a TMemo
// holding the text (12 pt Times New Roman, word wrap off), the print dialog answered with
// "Print to File", the job run from the event loop. Prints the wall and CPU time of the job,
// the pages printed, and the longest time the event loop went without handling a timer
// that asks every 5 ms (the longest pause a user would feel while the job runs).
//
//   print_bench [SIZE_IN_BYTES]        (default 1 MiB of lines of about 80 characters)
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "tests/support/ScriptedDialogs.h"
#include "platform/app/Dialogs.h"
#include "platform/text/edit/TMemo.h"
#include "shared/Print.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <random>
#include <string>
#include <sys/resource.h>

using namespace dz;

namespace {

long long CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

std::u16string SampleText(std::size_t size) {
    static const char16_t* const words[] = {u"lorem", u"ipsum", u"dolor", u"sit", u"amet",
                                            u"consectetur", u"adipiscing", u"elit", u"sed",
                                            u"do", u"eiusmod", u"tempor", u"incididunt", u"ut",
                                            u"labore", u"et", u"dolore", u"magna"};
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> word(0, std::size(words) - 1), cut(0, 4);
    std::u16string text;
    for (int i = 1; text.size() < size; ++i) {
        std::u16string line = u"L" + QString::number(i).toStdU16String() + u":";
        while (line.size() < 78)
            line += std::u16string(u" ") + words[word(rng)];
        line.resize(78 - cut(rng));
        text += line + u"\r\n";
    }
    return text;
}

int PdfPages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return static_cast<int>(QString::fromLatin1(file.readAll()).count(page));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::size_t size = argc > 1 ? std::stoul(argv[1]) : 1u << 20;

    TMemo memo;
    memo.resize(800, 600);
    memo.SetFont(QFont(QStringLiteral("Times New Roman"), 12));
    memo.SetWordWrap(false);
    memo.SetText(SampleText(size));
    memo.show();

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
    ScriptedDialogs dialogs;
    dialogs.PrintAnswers = {[&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }};

    // The longest gap between two ticks of a 5 ms timer while the job runs.
    QElapsedTimer sinceTick;
    long long tickCpu = 0;
    qint64 longestGap = 0;
    long long longestCpuGap = 0;
    bool printing = false;
    auto measureGap = [&] {
        longestGap = std::max(longestGap, sinceTick.elapsed());
        longestCpuGap = std::max(longestCpuGap, CpuMs() - tickCpu);
    };
    auto restartGap = [&] {
        sinceTick.restart();
        tickCpu = CpuMs();
    };
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (printing)
            measureGap();
        restartGap();
    });

    qint64 wallMs = 0;
    long long cpuMs = 0;
    QTimer::singleShot(50, [&] {
        QElapsedTimer wall;
        const long long cpu0 = CpuMs();
        wall.start();
        sinceTick.start();
        restartGap();
        printing = true;
        PrintDocument(nullptr, memo, memo.Font(), memo.FontColor(), QStringLiteral("bench.txt"));
        printing = false;
        // The job's last stretch (ending the document) counts as a pause too.
        measureGap();
        wallMs = wall.elapsed();
        cpuMs = CpuMs() - cpu0;
        app.quit();
    });
    ticker.start();
    app.exec();

    std::printf("document:            %zu characters, %d lines\n", static_cast<std::size_t>(memo.TextLength()),
                memo.LinesCount());
    std::printf("pages printed:       %d\n", PdfPages(pdf));
    std::printf("print job:           %lld ms wall, %lld ms CPU   (target <= 5000 ms)\n",
                static_cast<long long>(wallMs), cpuMs);
    std::printf("longest event pause: %lld ms wall, %lld ms CPU   (target <= 100 ms)\n",
                static_cast<long long>(longestGap), longestCpuGap);
    return 0;
}
