// The recovery journal while typing into a large document: padmulti's frame with a 100 MB text
// file, or padsingle's window with a 10 MB RTF file (--padsingle), recovery on (offscreen);
// once the file is loaded and its base copied, 1,000 characters are typed as key presses in
// the middle of the text, one every 5 ms, with the event loop running. Prints the bytes the
// program wrote while typing (write() calls, from /proc/self/io), what the recovery folder
// holds afterwards (journal bytes, and the base: a copy of the file made once, at the load),
// and the longest pause of the event loop during the typing and the writes it caused. See
// bench/README.md.
//
//     recovery_bench [--padsingle] [--state DIR] [--size MB] [--off]
//
// --off: the same typing without recovery, for the pause it has anyway.
//
//     recovery_bench --truncate [--size MB]
//
// --truncate: padmulti's frame holding a large text file (default 1024 MB) read through its
// guarded mapping, recovery off; another program truncates the file (`: > file`) while the
// window's thread keeps reading and letting go of the text. Prints that program's wait and the
// longest pause of the event loop meanwhile.

#include "padmulti/Unit1.h"
#include "padmulti/Unit4.h"
#include "padsingle/Unit1.h"
#include "platform/text/edit/TMemo.h"
#include "platform/text/rich/TRichEdit.h"
#include "recovery/DocumentJournal.h"
#include "recovery/RecoveryService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

extern char** environ;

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

// An RTF document of about size bytes: paragraphs of words, every fifth one bold.
std::string RtfParagraphs(size_t size) {
    std::string text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    text.reserve(size + 200);
    for (int i = 0; text.size() < size; ++i)
        text += "P" + std::to_string(i) + ": the quick {\\b brown} fox jumps over the lazy dog\\par\n";
    return text + "}";
}

// Another program truncating a large file the window holds through its guarded mapping: how
// long that program waits (the copy of the file, never the system's lease-break time) and the
// longest pause of the window's event loop meanwhile, while the window reads the text and lets
// its pages go every few milliseconds, as its wrap, search and save passes do.
int TruncationPause(QApplication& app, const QString& path, long long megabytes) {
    auto frame = std::make_unique<TForm1>();
    frame->show();
    while (!frame->StartupDone)
        app.processEvents(QEventLoop::AllEvents, 10);
    QElapsedTimer loading;
    loading.start();
    frame->OpenDocument(path);
    TForm4* document = frame->ActiveDocument();
    document->Memo1->FinishWrap();
    const double loadSeconds = loading.nsecsElapsed() / 1e9;
    const int length = document->Memo1->TextLength();
    const std::u16string head = document->Memo1->TextRange(0, 64);
    const std::u16string tail = document->Memo1->TextRange(length - 64, 64);

    QElapsedTimer clock;
    clock.start();
    // The longest gap before the truncation (the machine's own noise) and from its start on.
    qint64 quiet = 0, longest = 0, last = -1;
    std::atomic<bool> measuring{false};
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        qint64& gap = measuring ? longest : quiet;
        if (last >= 0)
            gap = std::max(gap, now - last);
        last = now;
    });
    beat.start(1);
    // The window's own use of the text: a read here and pages let go there, all over the file.
    QTimer touch;
    int step = 0;
    QObject::connect(&touch, &QTimer::timeout, [&] {
        const int at = int((int64_t(step++) * 7919 * 4096) % std::max(1, length - (1 << 20)));
        document->Memo1->TextRange(at, 256);
        document->Memo1->UnloadRange(at, 1 << 20);
    });
    touch.start(5);

    std::atomic<double> waited{-1};
    std::atomic<int> status{-1};
    std::thread other;
    QTimer::singleShot(1500, &app, [&] {
        measuring = true;
        other = std::thread([&] {
            const std::string native = QFile::encodeName(path).toStdString();
            const char* argv[] = {"sh", "-c", ": > \"$0\"", native.c_str(), nullptr};
            const auto start = std::chrono::steady_clock::now();
            pid_t pid = -1;
            int code = -1;
            if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
                ::waitpid(pid, &code, 0);
            waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            status = code;
            QMetaObject::invokeMethod(
                &app, [&app] { QTimer::singleShot(500, &app, [] { QCoreApplication::exit(0); }); },
                Qt::QueuedConnection);
        });
    });
    app.exec();
    other.join();
    const bool kept = document->Memo1->TextRange(0, 64) == head && document->Memo1->TextRange(length - 64, 64) == tail;
    std::printf("document          %lld MB text in padmulti, read through its mapping (loaded in %.2f s)\n",
                megabytes, loadSeconds);
    std::printf("other program's wait for its truncation: %.3f s (exit status %d)\n", waited.load(), status.load());
    std::printf("longest pause of the event loop meanwhile: %.1f ms (in the 1.5 s before: %.1f ms)\n",
                longest / 1e6, quiet / 1e6);
    std::printf("text after the truncation: %s\n", kept ? "as loaded" : "CHANGED");
    document->Memo1->SetModified(false);
    return kept && status == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString state;
    long long megabytes = -1;
    bool off = false, rich = false;
    bool truncate = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--off")
            off = true;
        else if (argument == "--truncate")
            truncate = true;
        else if (argument == "--padsingle")
            rich = true;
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
    if (megabytes < 0)
        megabytes = truncate ? 1024 : rich ? 10 : 100;
    rich = rich && !truncate;
    const QString path = dir.filePath(rich ? "big.rtf" : "big.txt");
    {
        std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
        out << (rich ? RtfParagraphs(size_t(megabytes) << 20) : Lines(size_t(megabytes) << 20));
    }

    QApplication app(argc, argv);
    if (truncate)
        return TruncationPause(app, path, megabytes);
    std::unique_ptr<TForm1> frame;
    std::unique_ptr<padsingle::TForm1> form;
    QWidget* target = nullptr;
    std::shared_ptr<dz::recovery::RecoveryService> recovery;
    if (rich) {
        form = std::make_unique<padsingle::TForm1>();
        if (!off)
            form->EnableRecovery();
        form->show();
        app.processEvents();
        form->OpenDocument(path);
        form->memo1->SetFocus();
        form->memo1->SetSelStart(form->memo1->TextLength() / 2);
        target = form->memo1;
        recovery = form->Recovery;
    } else {
        frame = std::make_unique<TForm1>();
        if (!off)
            frame->EnableRecovery();
        frame->show();
        while (!frame->StartupDone)
            app.processEvents(QEventLoop::AllEvents, 10);
        frame->OpenDocument(path);
        TForm4* document = frame->ActiveDocument();
        document->Memo1->FinishWrap();
        document->Memo1->SetFocus();
        document->Memo1->SetSelStart(document->Memo1->TextLength() / 2);
        target = document->Memo1;
        recovery = frame->Recovery;
    }
    app.processEvents();
    if (recovery)
        recovery->Writer().Wait(); // the base, copied once at the load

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
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        if (++typed == Characters) {
            typing.stop();
            // Long enough for the last edits to be written and synced.
            QTimer::singleShot(2500, &app, [] { QCoreApplication::exit(0); }); // no close, no questions
        }
    });
    typing.start(5);
    app.exec();
    if (recovery)
        recovery->Writer().Wait();
    const long long written = WrittenBytes() - before;

    long long journal = 0;
    QString base = QStringLiteral("none");
    const std::string folder = recovery ? recovery->Folder() : std::string("/nonexistent");
    for (const QFileInfo& info : QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files)) {
        if (info.fileName().endsWith(".journal"))
            journal += info.size();
        else if (info.fileName().endsWith(".base"))
            base = QStringLiteral("copy of %1 bytes, made at the load").arg(info.size());
    }
    std::printf("document          %lld MB %s, %d characters typed, one every 5 ms\n", megabytes,
                rich ? "RTF in padsingle" : "text in padmulti", typed);
    std::printf("written by write() while typing: %lld bytes\n", written);
    std::printf("recovery journal  %lld bytes\n", journal);
    std::printf("recovery base     %s\n", qPrintable(base));
    std::printf("longest pause of the event loop: %.1f ms\n", longest / 1e6);
    if (frame)
        for (TForm4* open : frame->Documents())
            open->Memo1->SetModified(false);
    if (form)
        form->memo1->SetModified(false);
    return 0;
}
