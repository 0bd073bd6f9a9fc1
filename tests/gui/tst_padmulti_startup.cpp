// padmulti from its first activation to its close: the frame, the first document window,
// the command-line file, the presets, and the close sequence.

#include "tests/support/ScriptedDialogs.h"
#include "PadmultiFixture.h"

#include "platform/app/Dialogs.h"
#include "platform/base/Errors.h"
#include "platform/text/edit/TMemo.h"

#include <QDir>
#include <QMdiArea>
#include <QScreen>
#include <QStatusBar>

class PadmultiStartupTest : public QObject {
    Q_OBJECT
private slots:
    void TheFrameHasItsDesignLook() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        QCOMPARE(frame->Caption(), QString("Tevrin Zezaze"));
        QVERIFY(frame->windowTitle().startsWith("Tevrin Zezaze"));
        QCOMPARE(frame->frameGeometry().size(), QSize(596, 443));
        const QRect screen = frame->screen()->availableGeometry();
        QVERIFY(qAbs(frame->frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(frame->frameGeometry().center().y() - screen.center().y()) <= 1);

        QVERIFY(frame->StatusBar1->isVisible());
        QVERIFY(frame->StatusBar1->isSizeGripEnabled());
        const auto panels = frame->StatusBar1->findChildren<QLabel*>();
        QCOMPARE(panels.size(), 1);
        TStatusPanel* panel = frame->StatusPanel;
        QCOMPARE(panels.first(), panel);
        QCOMPARE(panel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(panel->frameShadow(), QFrame::Sunken);
        QCOMPARE(panel->Width(), 500);
        // The only panel spans the bar, so its text stands at the bar's right end.
        QVERIFY(panel->width() > frame->StatusBar1->width() / 2);
        QVERIFY(dialogs.Asked.empty());
    }

    void WithoutPresetsOneMaximisedUntitledDocumentAndTheDefaultFile() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        QCOMPARE(frame->Documents().size(), 1);
        TForm4* document = frame->ActiveDocument();
        QVERIFY(document);
        QVERIFY(document->isMaximized());
        QCOMPARE(document->Caption(), QString("untitled"));
        QCOMPARE(document->FileName, QString("untitled"));
        dz::TMemo* memo = document->Memo1;
        QVERIFY(memo->Text().empty());
        QVERIFY(memo->WordWrap());
        QVERIFY(!memo->Modified());
        QCOMPARE(memo->MaxLength(), 9999999);
        QCOMPARE(memo->FontColor(), dz::clBlack);
        QCOMPARE(memo->Color(), dz::clWhite);
        QCOMPARE(memo->Font().family(), QString("Times New Roman"));
        QCOMPARE(memo->Font().pointSize(), 12);
        QCOMPARE(sandbox.PresetsBytes(), DefaultPresetsBytes);
        QVERIFY(dialogs.Asked.empty());
    }

    void StartUpDoesNotWaitForTheWindowManagerToActivateTheFrame() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        // A window manager that never activates the new window.
        struct NoActivation : QObject {
            bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::WindowActivate; }
        } noActivation;
        TForm1 frame;
        frame.installEventFilter(&noActivation);
        frame.show();
        QTRY_VERIFY(frame.StartupDone);
        QCOMPARE(frame.Documents().size(), 1);
        QCOMPARE(sandbox.PresetsBytes(), DefaultPresetsBytes);

        frame.removeEventFilter(&noActivation);
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QCOMPARE(frame.Documents().size(), 1);
    }

    void TheCommandLineFileIsLoadedUnderItsFullPath_data() {
        QTest::addColumn<QString>("folder");     // made in the sandbox; the file goes there
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("workingDir"); // relative to the sandbox
        QTest::addColumn<QString>("argument");   // %1: the sandbox
        QTest::newRow("blanks in the path") << "my documents" << "to do.txt" << "" << "%1/my documents/to do.txt";
        QTest::newRow("bare name") << "" << "notes.txt" << "" << "notes.txt";
        QTest::newRow("relative with ..") << "b" << "c.txt" << "a" << "../b/./c.txt";
    }
    void TheCommandLineFileIsLoadedUnderItsFullPath() {
        QFETCH(QString, folder);
        QFETCH(QString, fileName);
        QFETCH(QString, workingDir);
        QFETCH(QString, argument);
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        for (const QString& made : {folder, workingDir})
            if (!made.isEmpty())
                QDir(sandbox.Folder()).mkpath(made);
        const QString fullPath = QDir::cleanPath(sandbox.Folder() + "/" + folder + "/" + fileName);
        sandbox.Write(QDir(folder).filePath(fileName), "one\ntwo\rthree");

        const QString previousDir = QDir::currentPath();
        QDir::setCurrent(QDir(sandbox.Folder()).filePath(workingDir));
        auto frame = StartFrame({argument.replace("%1", sandbox.Folder())});
        // The dialogs may move the current directory later; the document keeps its path.
        QDir::setCurrent(previousDir);

        QVERIFY2(dialogs.Asked.empty(), qPrintable(dialogs.Errors().join('\n')));
        TForm4* document = frame->ActiveDocument();
        QCOMPARE(document->FileName, fullPath);
        QCOMPARE(document->Caption(), fileName);
        QCOMPARE(document->Memo1->Text(), std::u16string(u"one\r\ntwo\r\nthree"));
        QVERIFY(!document->Memo1->Modified());
        QVERIFY(document->isMaximized());
        QCOMPARE(document->Memo1->Font().pointSize(), 12);
    }

    // The error is reported; start-up still reads and applies the presets, so the program
    // is set up as usual around the empty document and nothing piles up later.
    void AFileThatCannotBeOpenedIsReportedAndStartUpFinishes() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        const QByteArray stored("255\r\n65280\r\n20\r\nDejaVu Sans Mono\r\nenglish\r\n");
        sandbox.WritePresets(stored);
        const QString missing = sandbox.FilePath("missing.txt");

        auto frame = StartFrame({missing});
        QCOMPARE(dialogs.Errors(), QStringList{"Cannot open file \"" + missing + "\". No such file or directory."});
        QCOMPARE(dialogs.Asked[0].Caption, QString("Tevrin Dadodez"));
        QCOMPARE(frame->Documents().size(), 1);
        TForm4* document = frame->ActiveDocument();
        QCOMPARE(document->Caption(), QString("Form4"));
        QCOMPARE(document->FileName, missing);
        QVERIFY(document->Memo1->Text().empty());
        QVERIFY(document->Memo1->WordWrap());
        QVERIFY(!document->Memo1->Modified());
        QCOMPARE(document->Memo1->FontColor(), 255);
        QCOMPARE(document->Memo1->Color(), 65280);
        QCOMPARE(document->Memo1->Font().family(), QString("DejaVu Sans Mono"));

        // Another activation neither retries nor adds a window.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QCOMPARE(frame->Documents().size(), 1);
        QCOMPARE(dialogs.Errors().size(), 1);

        QVERIFY(frame->close());
        QCOMPARE(sandbox.PresetsBytes(), stored);
    }

    // A file that is there but cannot be loaded (here too large for the text area) is not
    // the document's file: the window is an untitled document, and Save asks for a name rather
    // than replacing the file with the empty text.
    void AnExistingFileThatCannotBeLoadedIsNeverOverwrittenBySave() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        const QString big = sandbox.FilePath("big.log");
        // Sparse, so it costs no disk: more bytes than the text area can take characters.
        const qint64 size = 3 * qint64(dz::TMemo::DefaultCapacity) + 3;
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
        file.close();

        auto frame = StartFrame({big});
        QCOMPARE(dialogs.Errors(), QStringList{"Text exceeds memo capacity."});
        QCOMPARE(frame->ActiveDocument()->Caption(), QString("untitled"));
        dialogs.SaveAnswers = {std::nullopt};
        frame->Save1Click();
        QCOMPARE(dialogs.Asked.back().Kind, QString("save"));
        QCOMPARE(QFileInfo(big).size(), size);
    }

    void StoredPresetsAreReadAndApplied() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        // LF line ends, a blank line first and a hexadecimal colour: the reader is tolerant.
        sandbox.WritePresets("\n$FF\n-16777208\n16\nLiberation Mono\nrussian\n");
        auto frame = StartFrame();
        QVERIFY(dialogs.Asked.empty());
        QCOMPARE(QByteArray::fromStdString(dz::Presets.Language), QByteArray("russian"));
        dz::TMemo* memo = frame->ActiveDocument()->Memo1;
        QCOMPARE(memo->FontColor(), 255);
        QCOMPARE(memo->Color(), -16777208); // the system's window-text colour, as stored
        QCOMPARE(memo->Font().pointSize(), 16);
        QCOMPARE(memo->Font().family(), QString("Liberation Mono"));
        QCOMPARE(frame->Caption(), QString("Tevrin Zezaze"));

        // The close writes back what was read, in the file's canonical form.
        QVERIFY(frame->close());
        QCOMPARE(sandbox.PresetsBytes(), QByteArray("255\r\n-16777208\r\n16\r\nLiberation Mono\r\nrussian\r\n"));
    }

    void TheCloseAsksEveryDocumentMostRecentFirstThenWritesThePresets() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        TForm4* first = frame->ActiveDocument();
        TForm4* second = frame->CreateDocument();
        TForm4* third = frame->CreateDocument();
        frame->ClientArea->setActiveSubWindow(first);
        QStringList asked;
        for (TForm4* document : {first, second, third}) {
            document->SetCaption(QString::number(frame->Documents().indexOf(document)));
            document->OnCloseQuery = [&](TForm4& d) { asked << d.Caption(); };
        }
        QCOMPARE(first->Caption(), QString("0"));
        QCOMPARE(third->Caption(), QString("1"));
        sandbox.WritePresets("marker");

        QSignalSpy closed(frame.get(), &TForm1::Closed);
        QVERIFY(frame->close());
        QCOMPARE(asked, (QStringList{"0", "1", "2"}));
        QCOMPARE(closed.size(), 1);
        // "marker" was never read: the values written are those read at start-up.
        QCOMPARE(sandbox.PresetsBytes(), DefaultPresetsBytes);
        QVERIFY(dialogs.Asked.empty());
    }

    void ACancelStopsTheCloseBeforeTheOthersAreAsked() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        TForm4* first = frame->ActiveDocument();
        TForm4* second = frame->CreateDocument();
        QStringList asked;
        first->OnCloseQuery = [&](TForm4&) { asked << "first"; };
        second->OnCloseQuery = [&](TForm4&) {
            asked << "second";
            dz::Abort();
        };
        sandbox.WritePresets("marker");

        QSignalSpy closed(frame.get(), &TForm1::Closed);
        QVERIFY(!frame->close());
        QCOMPARE(asked, QStringList{"second"});
        QCOMPARE(closed.size(), 0);
        QCOMPARE(sandbox.PresetsBytes(), QByteArray("marker"));
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->Documents().size(), 2);
        QVERIFY(dialogs.Asked.empty()); // silently

        // An error while a document is asked about (a failed save) stops the close as well.
        second->OnCloseQuery = [](TForm4&) { throw dz::EWriteError(); };
        QVERIFY(!frame->close());
        QCOMPARE(dialogs.Errors(), QStringList{"Stream write error."});
        QCOMPARE(sandbox.PresetsBytes(), QByteArray("marker"));
    }

    // A log-off asks as the close does and Cancel refuses it. The desktop then ends the
    // session by closing the windows, which asks nothing again; but when the user works on
    // (the log-off was cancelled elsewhere), the next close asks again.
    void ASessionEndAsksOnceAndCancelRefusesIt() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        dz::TMemo* memo = frame->ActiveDocument()->Memo1;
        memo->ReplaceSel(u"x", true);
        sandbox.WritePresets("marker");
        auto questions = [&] {
            return std::count_if(dialogs.Asked.begin(), dialogs.Asked.end(),
                                 [](const auto& q) { return q.Kind == "confirm"; });
        };

        dialogs.ConfirmAnswers = {dz::TModalResult::mrCancel};
        QVERIFY(!frame->QuerySessionEnd());
        QCOMPARE(sandbox.PresetsBytes(), QByteArray("marker"));

        dialogs.ConfirmAnswers = {dz::TModalResult::mrNo};
        QVERIFY(frame->QuerySessionEnd());
        QCOMPARE(sandbox.PresetsBytes(), DefaultPresetsBytes);
        QTest::keyClick(memo, Qt::Key_A);
        dialogs.ConfirmAnswers = {dz::TModalResult::mrCancel};
        QVERIFY(!frame->close());

        dialogs.ConfirmAnswers = {dz::TModalResult::mrNo};
        QVERIFY(frame->QuerySessionEnd());
        QSignalSpy closed(frame.get(), &TForm1::Closed);
        QVERIFY(frame->close());
        QCOMPARE(questions(), 4);
        QCOMPARE(closed.size(), 1);
        QVERIFY(dialogs.Errors().isEmpty());
    }

    // A presets file that cannot be read is reported; the fields it could not give take the
    // default values for this run (a readable look for every window) but are never written.
    void APresetsFileThatCannotBeReadIsReportedAndDefaultsServeTheRun_data() {
        QTest::addColumn<bool>("changeLanguage");
        QTest::addColumn<QByteArray>("afterClose");
        // The bad line and the fields after it keep their stored bytes, never the defaults.
        QTest::newRow("nothing changed") << false << QByteArray("255\r\n12x\r\n9\r\nArial\r\nrussian\r\n");
        QTest::newRow("language changed") << true << QByteArray("255\r\n12x\r\n9\r\nArial\r\nenglish\r\n");
    }
    void APresetsFileThatCannotBeReadIsReportedAndDefaultsServeTheRun() {
        QFETCH(bool, changeLanguage);
        QFETCH(QByteArray, afterClose);
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        sandbox.WritePresets("255\r\n12x\r\n9\r\nArial\r\nrussian\r\n");
        auto frame = StartFrame();
        QCOMPARE(dialogs.Errors(), QStringList{"Invalid numeric input."});
        QVERIFY(frame->StartupDone);
        QCOMPARE(frame->Documents().size(), 1);
        dz::TMemo* memo = frame->ActiveDocument()->Memo1;
        QCOMPARE(frame->ActiveDocument()->Caption(), QString("untitled"));
        QVERIFY(!memo->Modified());
        QCOMPARE(memo->FontColor(), 255); // read before the bad line
        QCOMPARE(memo->Color(), dz::clWhite);
        QCOMPARE(memo->Font().pointSize(), 12);
        QCOMPARE(memo->Font().family(), QString("Times New Roman"));

        if (changeLanguage)
            dz::Presets.SetLanguage("english");
        QVERIFY(frame->close());
        QCOMPARE(sandbox.PresetsBytes(), afterClose);
    }

    // Presets behind a path that cannot hold a folder (a plain file stands in its way, which
    // stops root as well): start-up and the close report it, and the program still ends.
    void AnUnusablePresetsLocationIsReportedAndDoesNotKeepTheProgramOpen() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        sandbox.Write("blocker", "a file, not a folder");
        qputenv("DADODEZ_PRESETS", QFile::encodeName(sandbox.FilePath("blocker/presets.dat")));

        auto frame = StartFrame();
        QCOMPARE(dialogs.Errors().size(), 1);
        QCOMPARE(dialogs.Asked[0].Caption, QString("Tevrin Dadodez"));
        QCOMPARE(frame->Documents().size(), 1);
        QCOMPARE(frame->ActiveDocument()->Memo1->Font().family(), QString("Times New Roman"));

        dz::Presets.SetFontSize(14); // something to write
        QSignalSpy closed(frame.get(), &TForm1::Closed);
        QVERIFY(frame->close());
        QCOMPARE(dialogs.Errors().size(), 2);
        QCOMPARE(dialogs.Errors()[1], dialogs.Errors()[0]);
        QCOMPARE(closed.size(), 1);
    }
};

DADODEZ_GUI_TEST_MAIN(PadmultiStartupTest)

#include "tst_padmulti_startup.moc"
