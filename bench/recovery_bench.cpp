// The recovery journal while typing into a large document: padmulti's frame with recovery on
// (offscreen), a 100 MB file opened in it, then 1,000 characters typed as key presses, one
// every 5 ms, with the event loop running. Prints the bytes the program wrote while typing
// (write() calls, from /proc/self/io), what the recovery folder holds afterwards (journal
// bytes, and whether the base is a hard link or a copy), and the longest pause of the event
// loop during the typing and the writes it caused. See bench/README.md.
//
//     recovery_bench [--state DIR] [--size MB] [--off]
//
// --off: the same typing without recovery, for the pause it has anyway.
//
// The file and, unless --state names another, the state folder are in one temporary folder,
// so the base is a hard link; --state on another file system shows the one-time copy.

#include "padmulti/Unit1.h"
#include "padmulti/Unit4.h"
#include "platform/text/edit/TMemo.h"
#include "recovery/DocumentJournal.h"
#include "recovery/RecoveryService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

long long WrittenBytes() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return -1;
}

std::string Lines(size_t size) {
    std::string text;
    text.reserve(size + 100);
    for (int i = 0; text.size() < size; ++i)
        text += "L" + std::to_string(i) + ": the quick brown fox jumps over the lazy dog, again and again\r\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString state;
    long long megabytes = 100;
    bool off = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--off")
            off = true;
        else if (argument == "--state" && i + 1 < argc)
            state = QString::fromLocal8Bit(argv[++i]);
        else if (argument == "--size" && i + 1 < argc)
            megabytes = std::stoll(argv[++i]);
    }
    QTemporaryDir dir;
    if (state.isEmpty())
        state = dir.filePath("state");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    qputenv("DADODEZ_PRESETS", QFile::encodeName(dir.filePath("presets.dat")));
    const QString path = dir.filePath("big.txt");
    {
        std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
        out << Lines(size_t(megabytes) << 20);
    }

    QApplication app(argc, argv);
    TForm1 frame;
    if (!off)
        frame.EnableRecovery();
    frame.show();
    while (!frame.StartupDone)
        app.processEvents(QEventLoop::AllEvents, 10);
    frame.OpenDocument(path);
    TForm4* document = frame.ActiveDocument();
    document->Memo1->FinishWrap();
    document->Memo1->SetFocus();
    document->Memo1->SetSelStart(document->Memo1->TextLength() / 2);
    app.processEvents();

    const long long before = WrittenBytes();
    constexpr int Characters = 1000;
    int typed = 0;
    qint64 longest = 0, last = -1;
    QElapsedTimer clock;
    clock.start();
    // The heartbeat: the gap between its ticks is how long the loop was kept from running.
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            longest = std::max(longest, now - last);
        last = now;
    });
    beat.start(1);
    QTimer typing;
    typing.setTimerType(Qt::PreciseTimer);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        const QChar letter = QChar(u'a' + typed % 26);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + typed % 26, Qt::NoModifier, QString(letter));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + typed % 26, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(document->Memo1, &press);
        QApplication::sendEvent(document->Memo1, &release);
        if (++typed == Characters) {
            typing.stop();
            // Long enough for the last edits to be written and synced.
            QTimer::singleShot(2500, &app, [] { QCoreApplication::exit(0); }); // no close, no questions
        }
    });
    typing.start(5);
    app.exec();
    if (frame.Recovery)
        frame.Recovery->Writer().Wait();
    const long long written = WrittenBytes() - before;

    long long journal = 0;
    QString base = QStringLiteral("none");
    const std::string folder = frame.Recovery ? frame.Recovery->Folder() : std::string("/nonexistent");
    for (const QFileInfo& info : QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files)) {
        struct stat st {};
        ::stat(QFile::encodeName(info.filePath()).constData(), &st);
        if (info.fileName().endsWith(".journal"))
            journal += info.size();
        else if (info.fileName().endsWith(".base"))
            base = st.st_nlink > 1 ? QStringLiteral("hard link to the file (0 bytes written)")
                                   : QStringLiteral("copy of %1 bytes").arg(info.size());
    }
    std::printf("document          %lld MB, %d characters typed, one every 5 ms\n", megabytes, typed);
    std::printf("written by write() while typing: %lld bytes\n", written);
    std::printf("recovery journal  %lld bytes\n", journal);
    std::printf("recovery base     %s\n", qPrintable(base));
    std::printf("longest pause of the event loop: %.1f ms\n", longest / 1e6);
    std::printf("text length check: %s\n",
                document->Memo1->TextLength() > 0 ? "ok" : "empty");
    for (TForm4* open : frame.Documents())
        open->Memo1->SetModified(false);
    return 0;
}
