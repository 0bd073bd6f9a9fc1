// Both programs' Open through the one document-file layer, on what a hostile or unlucky user
// may name: a pipe whose writer stays open (read off the window's thread, the progress
// window's Cancel ends the command), an endless device (stops at the bound with the Part's
// error), a folder, a missing file, and a name that is not UTF-8 (opened, and saved back to the
// same file). Each gives its own program's text; nothing is written anywhere. And both
// programs' Save over a file another program rewrote, replaced or removed since it was read:
// a question first, No its default, Yes writes, No writes nothing.

#include "PadmultiFixture.h"
#include "PadsingleFixture.h"

#include "padmulti/Unit4.h"
#include "platform/app/SlowReadProgress.h"
#include "shared/MenuItem.h"
#include "platform/files/FileIOPaths.h"
#include "presets/Presets.h"
#include "shared/SlowReadTexts.h"
#include "platform/text/edit/TMemo.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Presses Cancel on the progress window as soon as it shows (when press is set).
class CancelWhenShown {
public:
    explicit CancelWhenShown(bool press) {
        QObject::connect(&timer_, &QTimer::timeout, [this, press] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress && progress->isVisible()) {
                    Seen = true;
                    Label = progress->labelText();
                    if (auto* button = progress->findChild<QPushButton*>(); button && press)
                        button->click();
                }
        });
        timer_.start(50);
    }
    bool Seen = false;
    QString Label;

private:
    QTimer timer_;
};

QString Native(const QByteArray& bytes) { return dz::PathFromNative(bytes.toStdString()); }

struct Case {
    QString Path;       // carried as FileIOPaths.h says
    int WriterFd = -1;  // a pipe's writer, held open
};

Case MakeCase(const QString& what, const QString& folder) {
    Case c;
    const QByteArray base = QFile::encodeName(folder);
    if (what == "pipe with a writer") {
        c.Path = folder + "/pipe";
        if (::mkfifo(base + "/pipe", 0600) != 0)
            qFatal("mkfifo");
        c.WriterFd = ::open(base + "/pipe", O_RDWR | O_CLOEXEC);
    } else if (what == "endless device") {
        c.Path = "/dev/zero";
    } else if (what == "folder") {
        c.Path = folder + "/sub.rtf";
        QDir(folder).mkdir("sub.rtf");
    } else if (what == "missing") {
        c.Path = folder + "/missing.rtf";
    } else {
        const QByteArray name = base + "/caf\xe9.rtf"; // Latin-1: not UTF-8
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "abc", 3) != 3)
            qFatal("cannot write the fixture");
        ::close(fd);
        c.Path = Native(name);
    }
    return c;
}

// What the user sees of padmulti's frame: its title (a maximised document's caption in it),
// how many document windows it holds, which is active and whether that one is maximised.
QString FrameState(TForm1& frame) {
    TForm4* active = frame.ActiveDocument();
    return QString("title '%1', %2 windows, active '%3'%4")
        .arg(frame.windowTitle())
        .arg(frame.Documents().size())
        .arg(active ? active->Caption() : QString())
        .arg(active && active->isMaximized() ? ", maximised" : "");
}

QStringList Listing(const QString& folder) {
    QStringList entries;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        entries << info.fileName() + ":" + QString::number(info.size());
    return entries;
}

} // namespace

class DocumentFilesTest : public QObject {
    Q_OBJECT
private slots:
    void OpenOnHostileNames_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("error"); // %1: the full path; empty: none
        const QString pm = "padmulti", ps = "padsingle";
        QTest::newRow("padmulti, pipe") << pm << "pipe with a writer" << "";
        QTest::newRow("padmulti, device") << pm << "endless device" << "Text exceeds memo capacity.";
        QTest::newRow("padmulti, folder") << pm << "folder" << "Cannot open file \"%1\". Is a directory.";
        QTest::newRow("padmulti, missing") << pm << "missing" << "Cannot open file \"%1\". No such file or directory.";
        QTest::newRow("padmulti, not UTF-8") << pm << "not UTF-8" << "";
        QTest::newRow("padsingle, pipe") << ps << "pipe with a writer" << "";
        QTest::newRow("padsingle, device") << ps << "endless device" << "Failed to Load Stream.";
        QTest::newRow("padsingle, folder") << ps << "folder" << "Cannot open file %1.";
        QTest::newRow("padsingle, missing") << ps << "missing" << "Cannot open file %1.";
        QTest::newRow("padsingle, not UTF-8") << ps << "not UTF-8" << "";
    }
    void OpenOnHostileNames() {
        QFETCH(QString, program);
        QFETCH(QString, what);
        QFETCH(QString, error);
        QTemporaryDir folder;
        const Case c = MakeCase(what, folder.path());
        const QStringList before = Listing(folder.path());
        const bool loads = what == "not UTF-8";
        // A pipe that sends nothing can only be cancelled; an endless device ends at the bound
        // (a slow machine may show the progress window meanwhile).
        CancelWhenShown cancel(what == "pipe with a writer");
        // The progress window speaks the program's language (padsingle's rows in Russian).
        dz::FollowLanguageInSlowReads();
        const QString reading = program == "padsingle" ? QString("Чтение «") : QString("Reading \"");
        QStringList errors;
        if (program == "padmulti") {
            PresetsSandbox presets;
            dz::ScriptedDialogs dialogs;
            auto frame = StartFrame();
            dz::Presets.Language = "english";
            const int windows = frame->Documents().size();
            dz::TApplication::Guard([&] { frame->OpenDocument(c.Path); });
            errors = dialogs.Errors();
            if (loads) {
                TForm4* document = frame->ActiveDocument();
                QCOMPARE(document->Memo1->Text(), u"abc");
                QCOMPARE(document->Caption(), QString("caf\u0439.rtf")); // the byte shown as Windows-1251
                document->Memo1->ReplaceSel(u"x", true);
                frame->Save1Click();
                QCOMPARE(frame->Documents().size(), windows + 1);
            } else {
                // Cancel, or a file that cannot be loaded, leaves no window behind.
                QCOMPARE(frame->Documents().size(), windows);
            }
            for (TForm4* document : frame->Documents())
                document->Memo1->SetModified(false);
        } else {
            PadsingleSandbox sandbox;
            auto form = sandbox.Start();
            dz::Presets.Language = "russian";
            dz::TApplication::Guard([&] { form->OpenDocument(c.Path); });
            errors = sandbox.Dialogs.Errors();
            if (loads) {
                QCOMPARE(Q(form->memo1->Text()), QString("abc"));
                QCOMPARE(form->Caption(), QString("caf\u0439.rtf - Tevrin Dadodez"));
                form->memo1->ReplaceSel(u"x", true);
                form->Save1Click();
            } else {
                QCOMPARE(form->FileName, QString("untitled"));
                QCOMPARE(Q(form->memo1->Text()), QString());
            }
            form->memo1->SetModified(false);
        }
        if (c.WriterFd >= 0)
            ::close(c.WriterFd);
        dz::SetSlowReadTexts({});
        if (what == "pipe with a writer") {
            QVERIFY(cancel.Seen); // the window kept answering while the read waited
            QVERIFY2(cancel.Label.startsWith(reading), qPrintable(cancel.Label));
        }
        QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error.arg(dz::PathForDisplay(c.Path))});
        if (loads) // saved to the very file it came from, not to a second one beside it
            QCOMPARE(Listing(folder.path()).size(), before.size());
        else
            QCOMPARE(Listing(folder.path()), before);
    }

    // Cancel in the progress window of a pipe's slow read leaves padmulti as it was before
    // the command, twice in a row: no window made for the pipe stays, and the active document
    // keeps its maximised state. On the command line that is as if the pipe were not named.
    void ACancelledOpenLeavesTheFrameAsItWas_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("maximised"); // the active document, before the command
        QTest::newRow("command line, first file") << "command line" << true;
        QTest::newRow("command line, after a file") << "command line after a file" << true;
        QTest::newRow("File > Open, maximised") << "File > Open" << true;
        QTest::newRow("File > Open, restored") << "File > Open" << false;
    }
    void ACancelledOpenLeavesTheFrameAsItWas() {
        QFETCH(QString, source);
        QFETCH(bool, maximised);
        PresetsSandbox presets;
        dz::ScriptedDialogs dialogs;
        QTemporaryDir folder;
        const Case pipe = MakeCase("pipe with a writer", folder.path());
        const QString doc = presets.Write("doc.txt", "text");
        CancelWhenShown cancel(true);
        QString before, after;
        if (source.startsWith("command line")) {
            const QStringList files = source.endsWith("after a file") ? QStringList{doc} : QStringList{};
            {
                auto frame = StartFrame(files);
                before = FrameState(*frame);
            }
            auto frame = StartFrame(files + QStringList{pipe.Path});
            QTRY_COMPARE(FrameState(*frame), before);
            after = FrameState(*frame);
        } else {
            auto frame = StartFrame();
            if (!maximised)
                frame->ActiveDocument()->showNormal();
            before = FrameState(*frame);
            for (int time = 0; time < 2; ++time) {
                dialogs.OpenAnswers = {pipe.Path};
                frame->Open1->Click();
                QTRY_COMPARE(FrameState(*frame), before);
            }
            after = FrameState(*frame);
        }
        ::close(pipe.WriterFd);
        QVERIFY(cancel.Seen);
        QVERIFY(dialogs.Asked.size() == (source == "File > Open" ? 2u : 0u)); // nothing but the open dialogs
        QVERIFY2(before.contains(maximised ? ", maximised" : "'Tevrin Zezaze'"), qPrintable(before));
        QVERIFY2(!after.contains("Form4"), qPrintable(after));
    }

    void SaveOverAFileChangedOnDisk_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("answer"); // 0 Yes, 1 No; -1: no question expected
        for (const QString program : {"padmulti", "padsingle"}) {
            for (const QString change : {"rewritten", "replaced", "removed", "touched"}) {
                for (const int answer : {0, 1})
                    QTest::newRow(qPrintable(program + ", " + change + (answer ? ", No" : ", Yes")))
                        << program << change << answer;
            }
            QTest::newRow(qPrintable(program + ", unchanged")) << program << "unchanged" << -1;
        }
    }
    void SaveOverAFileChangedOnDisk() {
        QFETCH(QString, program);
        QFETCH(QString, change);
        QFETCH(int, answer);
        QTemporaryDir folder;
        const QString path = folder.filePath("doc.txt");
        auto put = [](const QString& file, const QByteArray& bytes) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        };
        put(path, "loaded");
        // What another program does between the load and the save; the second save follows
        // the first without any change.
        auto changeOnDisk = [&] {
            if (change == "rewritten") {
                put(path, "their text"); // same inode
            } else if (change == "replaced") {
                put(folder.filePath("other"), "their new file");
                QVERIFY(QFile::remove(path) && QFile::rename(folder.filePath("other"), path));
            } else if (change == "removed") {
                QVERIFY(QFile::remove(path));
            } else if (change == "touched") {
                // Only the time changes: the contents may still have been rewritten.
                const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
                QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path), times, 0) == 0);
            }
        };
        auto onDisk = [&]() -> QByteArray {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(gone)");
        };
        auto chosen = [](const dz::ScriptedDialogs& dialogs) {
            return int(std::count_if(dialogs.Asked.begin(), dialogs.Asked.end(),
                                     [](const auto& q) { return q.Kind == "choose"; }));
        };
        // The same steps in either program: the change, an edit, Save; then, when it wrote,
        // another edit and Save, which ask nothing: what was written is known again.
        auto check = [&](const std::function<void()>& type, const std::function<void()>& save,
                         dz::ScriptedDialogs& dialogs) {
            changeOnDisk();
            const QByteArray before = onDisk();
            type();
            if (answer >= 0)
                dialogs.ChooseAnswers.push_back(answer);
            save();
            QCOMPARE(chosen(dialogs), answer >= 0 ? 1 : 0);
            if (answer >= 0) {
                const QString text = dialogs.Asked.back().Text;
                QVERIFY2(text.contains(dz::PathForDisplay(path)) && text.contains("changed or removed by another program"),
                         qPrintable(text));
                QCOMPARE(dialogs.Asked.back().DefaultButton, 1); // Enter keeps the other program's file
            }
            const bool written = answer != 1;
            QCOMPARE(onDisk() != before, written);
            if (!written)
                return;
            QVERIFY2(onDisk().contains("xloaded"), onDisk().constData());
            type();
            save();
            QCOMPARE(chosen(dialogs), answer >= 0 ? 1 : 0);
        };
        if (program == "padmulti") {
            PresetsSandbox presets;
            dz::ScriptedDialogs dialogs;
            auto frame = StartFrame();
            frame->OpenDocument(path);
            TForm4* document = frame->ActiveDocument();
            check([document] { document->Memo1->ReplaceSel(u"x", true); },
                  [&frame] { dz::TApplication::Guard([&] { frame->Save1Click(); }); }, dialogs);
            for (TForm4* each : frame->Documents())
                each->Memo1->SetModified(false);
        } else {
            PadsingleSandbox sandbox;
            auto form = sandbox.Start();
            form->OpenDocument(path);
            check([&form] { form->memo1->ReplaceSel(u"x", true); },
                  [&form] { dz::TApplication::Guard([&] { form->Save1Click(); }); }, sandbox.Dialogs);
            form->memo1->SetModified(false);
        }
    }

    // A large file's text is read straight from the file where the system allows it: another
    // program cutting the file short or writing into it afterwards changes nothing of the
    // text (and never stops the program), and the save asks as for any changed file.
    void AMappedFileChangedUnderTheTextKeepsIt_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("rewritten in place") << "rewritten in place";
    }
    void AMappedFileChangedUnderTheTextKeepsIt() {
        QFETCH(QString, change);
        QTemporaryDir folder;
        const QString path = folder.filePath("big.txt");
        QByteArray bytes;
        for (int i = 0; bytes.size() < 3 * (1 << 20); ++i)
            bytes += "line " + QByteArray::number(i) + " of a file read where it lies\r\n";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        PresetsSandbox presets;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        frame->OpenDocument(path);
        TForm4* document = frame->ActiveDocument();
        const std::u16string loaded = QString::fromLatin1(bytes).toStdU16String();
        QVERIFY(document->Memo1->Text() == loaded);
        // Another program, which waits until the text no longer depends on the file.
        const QString command = change == "truncated" ? QString(": > '%1'").arg(path)
                                                      : QString("printf 'their text' 1<> '%1'").arg(path);
        QCOMPARE(QProcess::execute("sh", {"-c", command}), 0);
        QVERIFY(document->Memo1->Text() == loaded);
        QCOMPARE(document->Memo1->LinesCount(), int(bytes.count('\n')));
        document->Memo1->ReplaceSel(u"x", true);
        dialogs.ChooseAnswers.push_back(1); // No: the other program's file stays
        dz::TApplication::Guard([&] { frame->Save1Click(); });
        QCOMPARE(int(dialogs.Asked.size()), 1);
        QVERIFY(dialogs.Asked.back().Text.contains("changed or removed by another program"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().left(10), change == "truncated" ? QByteArray() : QByteArray("their text"));
        document->Memo1->SetModified(false);
    }
};

DADODEZ_GUI_TEST_MAIN(DocumentFilesTest)
#include "tst_document_files.moc"
