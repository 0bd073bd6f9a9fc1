// padsingle's window: its menu and settings, the caption rule, document files (read as RTF or
// plain text, written as RTF), the save question with its answers, the appearance commands
// and failures that must change nothing.

#include "tests/support/WriteFault.h"
#include "PadsingleFixture.h"

#include "platform/files/FileIO.h"
#include "platform/app/Timer.h"
#include "shared/MenuItem.h"
#include "shared/Unit2.h"
#include "shared/Unit3.h"

#include <QMenuBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QWindow>
#include <cerrno>

using namespace padsingle;
using dz::TModalResult;

namespace {

bool BoldAt(TForm1& form, int pos) {
    QTextCursor cursor(form.memo1->document());
    cursor.setPosition(form.memo1->ToDocument(pos) + 1);
    return cursor.charFormat().font().bold() || form.memo1->Font().bold();
}

} // namespace

class TestPadsingle : public QObject {
    Q_OBJECT
private slots:
    void windowMenuAndTimer();
    void captionRule_data();
    void captionRule();
    void documentsReadAsRtfOrPlainWrittenAsRtf_data();
    void documentsReadAsRtfOrPlainWrittenAsRtf();
    void saveQuestion_data();
    void saveQuestion();
    void saveLeavesTheTextModified();
    void fontDialogStartsFromPresets();
    void coloursWordWrapAndStatusBar();
    void boldDoesNotSurviveARestart();
    void failedOpenAndFailedSaveChangeNothing();
    void failedCommandLineLoad();
    void languageStatusLineAndAbout();
    void everyPressUpdatesTheStatusLine();
    void goToAndAboutStayAboveTheWindow();
};

void TestPadsingle::windowMenuAndTimer() {
    PadsingleSandbox sandbox;
    auto form = sandbox.Start();
    QCOMPARE(form->frameGeometry().size(), QSize(596, 444));
    QCOMPARE(form->frameGeometry().topLeft(), QPoint(246, 112));
    // The tree with its shortcuts; no pictures, nothing disabled.
    const QStringList expected{
        "File1", "Create1:Ctrl+N", "Open1:Ctrl+O", "Save1:Ctrl+S", "Saveas1", "PrinterSetup1", "Print1:Ctrl+P",
        "Exit1", "Eidt1", "Undo1:Ctrl+Z", "Cut1:Ctrl+X", "Copy1:Ctrl+C", "Paste1:Ctrl+V", "Find1:Ctrl+F",
        "Replace1:Ctrl+H", "Goto1:Ctrl+G", "Selectall1:Ctrl+A", "Format1", "Font1", "Wordwrap1", "Language1",
        "English1", "Russian1", "View1", "Statusbar2", "Background1", "extcolor1", "Help1", "About1"};
    QStringList items;
    for (dz::TMenuItem* item : form->MainMenu1->AllItems()) {
        QString entry = item->Name();
        if (item->ShortCut())
            entry += ":" + item->ShortCutKeys().toString();
        items << entry;
        QCOMPARE(item->ImageIndex(), -1);
        QVERIFY(item->Enabled());
    }
    QCOMPARE(items, expected);
    QCOMPARE(form->English1->Parent(), form->Language1);
    QCOMPARE(form->Language1->Parent(), form->Format1);
    QCOMPARE(form->extcolor1->Parent(), form->View1);
    for (dz::TMenuItem* item : form->MainMenu1->Items())
        QCOMPARE(item->GroupIndex, 1);
    QCOMPARE(form->Timer1->Interval(), 1);
    QCOMPARE(form->Timer1->EffectiveInterval(), 10);
    QCOMPARE(form->OpenDialog1.Filter, QString("Допустимые типы|*.txt;*.htm*|Все файлы|*.*"));
    QVERIFY(form->SaveDialog1.Filter.isEmpty());
    QVERIFY(!form->memo1->WordWrap());
    QVERIFY(!form->memo1->Modified());
    QCOMPARE(form->memo1->MaxLength(), int(dz::TRichEdit::DefaultMaxLength));
}

void TestPadsingle::captionRule_data() {
    QTest::addColumn<QString>("argument"); // a file name in the sandbox, or empty
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("fileName"); // in the sandbox, or "untitled"
    QTest::newRow("no file") << "" << "" << "untitled - Tevrin Dadodez" << "untitled";
    QTest::newRow("command line") << "notes.rtf" << "" << "notes.rtf - Tevrin Dadodez" << "notes.rtf";
    QTest::newRow("Save keeps it") << "notes.rtf" << "save" << "notes.rtf - Tevrin Dadodez" << "notes.rtf";
    QTest::newRow("Save as, no extension added") << "" << "saveas:report" << "report - Tevrin Dadodez" << "report";
    QTest::newRow("Save as .txt") << "notes.rtf" << "saveas:plain.txt" << "plain.txt - Tevrin Dadodez" << "plain.txt";
    QTest::newRow("Open") << "" << "open:notes.rtf" << "notes.rtf - Tevrin Dadodez" << "notes.rtf";
    QTest::newRow("Create") << "notes.rtf" << "create" << "untitled - Tevrin Dadodez" << "untitled";
}

void TestPadsingle::captionRule() {
    QFETCH(QString, argument);
    QFETCH(QString, step);
    QFETCH(QString, caption);
    QFETCH(QString, fileName);
    PadsingleSandbox sandbox;
    sandbox.Write("notes.rtf", "{\\rtf1 notes\\par}");
    auto form = sandbox.Start(argument.isEmpty() ? QStringList() : QStringList{sandbox.FilePath(argument)});
    const QString name = step.section(':', 1);
    if (step == "save")
        form->Save1Click();
    if (step.startsWith("saveas")) {
        sandbox.Dialogs.SaveAnswers.push_back(sandbox.FilePath(name));
        form->Saveas1Click();
        QVERIFY(QFile::exists(sandbox.FilePath(name)));
    }
    if (step.startsWith("open")) {
        sandbox.Dialogs.OpenAnswers.push_back(sandbox.FilePath(name));
        form->Open1Click();
    }
    if (step == "create")
        form->Create1Click();
    QCOMPARE(form->Caption(), caption);
    QCOMPARE(form->FileName, fileName == "untitled" ? fileName : sandbox.FilePath(fileName));
    QVERIFY(sandbox.Dialogs.Errors().isEmpty());
}

void TestPadsingle::documentsReadAsRtfOrPlainWrittenAsRtf_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("boldAt"); // a position shown bold, or -1
    const QStringList three{"one", "two", "three"};
    QTest::newRow("LF only") << QByteArray("one\ntwo\nthree") << three << -1;
    QTest::newRow("CR only") << QByteArray("one\rtwo\rthree") << three << -1;
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\nthree") << three << -1;
    QTest::newRow("UTF-8") << QByteArray("один\nдва") << QStringList{"один", "два"} << -1;
    QTest::newRow("RTF") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 one\\par \\b two\\b0\\par three\\par}")
                         << three << 5;
    QTest::newRow("broken RTF as plain text") << QByteArray("{\\rtf") << QStringList{"{\\rtf"} << -1;
}

void TestPadsingle::documentsReadAsRtfOrPlainWrittenAsRtf() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(int, boldAt);
    PadsingleSandbox sandbox;
    // The name plays no part: a .txt file is read as RTF when it is RTF, and written as RTF.
    const QString path = sandbox.Write("a.txt", bytes);
    auto form = sandbox.Start({path});
    QCOMPARE(form->memo1->LinesCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(Q(form->memo1->Line(i)), lines[i]);
    if (boldAt >= 0)
        QVERIFY(BoldAt(*form, boldAt) && !BoldAt(*form, 0));
    QCOMPARE(form->memo1->MaxLength(), int(dz::TRichEdit::Capacity));
    form->Save1Click();
    const QByteArray saved = PadsingleSandbox::Read(path);
    QVERIFY2(saved.startsWith("{\\rtf1"), saved.constData());
    QCOMPARE(PadsingleSandbox::DocumentText(path), lines.join("\r\n"));
    // Read back, the formatting is there too.
    auto again = sandbox.Start({path});
    if (boldAt >= 0)
        QVERIFY(BoldAt(*again, boldAt) && !BoldAt(*again, 0));
}

void TestPadsingle::saveQuestion_data() {
    QTest::addColumn<QString>("command");    // create, open, close
    QTest::addColumn<bool>("titled");         // the text belongs to a file
    QTest::addColumn<int>("answer");          // the save question's answer
    QTest::addColumn<bool>("saveAsChosen");   // Save as (untitled, Yes) gets a name
    QTest::addColumn<bool>("goesOn");         // the command or the close goes on
    QTest::addColumn<bool>("saved");          // the text was written
    const int yes = int(TModalResult::mrYes), no = int(TModalResult::mrNo), cancel = int(TModalResult::mrCancel);
    for (const char* command : {"create", "open", "close"}) {
        const QString c(command);
        QTest::newRow(qPrintable(c + ", No")) << c << true << no << false << true << false;
        QTest::newRow(qPrintable(c + ", Cancel")) << c << true << cancel << false << false << false;
        QTest::newRow(qPrintable(c + ", Yes")) << c << true << yes << false << true << true;
        QTest::newRow(qPrintable(c + ", untitled, Yes, Save as chosen")) << c << false << yes << true << true << true;
        // The mend: cancelling Save as keeps the text, as Cancel would.
        QTest::newRow(qPrintable(c + ", untitled, Yes, Save as cancelled")) << c << false << yes << false << false << false;
    }
}

void TestPadsingle::saveQuestion() {
    QFETCH(QString, command);
    QFETCH(bool, titled);
    QFETCH(int, answer);
    QFETCH(bool, saveAsChosen);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);
    PadsingleSandbox sandbox;
    const QString file = sandbox.Write("file.rtf", "{\\rtf1 old\\par}");
    const QString other = sandbox.Write("other.txt", "other");
    const QString named = sandbox.FilePath("named.rtf");
    auto form = sandbox.Start(titled ? QStringList{file} : QStringList());
    QTest::keyClicks(form->memo1, "typed");
    const QString text = Q(form->memo1->Text());
    sandbox.Dialogs.ConfirmAnswers.push_back(TModalResult(answer));
    if (!titled && answer == int(TModalResult::mrYes))
        sandbox.Dialogs.SaveAnswers.push_back(saveAsChosen ? std::optional<QString>(named) : std::nullopt);
    if (command == "open" && goesOn)
        sandbox.Dialogs.OpenAnswers.push_back(other);
    // Start-up created the presets file; only a close that goes on writes it again.
    QFile::remove(sandbox.Presets);
    bool closed = false;
    if (command == "create")
        dz::TApplication::Guard([&] { form->Create1Click(); });
    if (command == "open")
        dz::TApplication::Guard([&] { form->Open1Click(); });
    if (command == "close")
        closed = form->close();
    QCOMPARE(sandbox.Dialogs.Asked.front().Text, QString("Do you want to save current file?"));
    QVERIFY(sandbox.Dialogs.ConfirmAnswers.empty() && sandbox.Dialogs.SaveAnswers.empty() &&
            sandbox.Dialogs.OpenAnswers.empty());
    QVERIFY(sandbox.Dialogs.Errors().isEmpty());
    const QString target = titled ? file : named;
    QCOMPARE(PadsingleSandbox::DocumentText(target) == text, saved);
    if (command == "close") {
        QCOMPARE(closed, goesOn);
        QCOMPARE(QFile::exists(sandbox.Presets), goesOn); // written only by a close that goes on
        return;
    }
    const QString after = Q(form->memo1->Text());
    QCOMPARE(after == text, !goesOn);
    QCOMPARE(form->memo1->Modified(), !goesOn);
    if (goesOn)
        QCOMPARE(after, command == "open" ? QString("other") : QString());
}

void TestPadsingle::saveLeavesTheTextModified() {
    // Save and Save as leave the modified flag set, so the close asks again; nothing is lost.
    PadsingleSandbox sandbox;
    const QString file = sandbox.Write("a.rtf", "{\\rtf1 a\\par}");
    auto form = sandbox.Start({file});
    QTest::keyClicks(form->memo1, "b");
    form->Save1Click();
    QCOMPARE(PadsingleSandbox::DocumentText(file), QString("ba"));
    QVERIFY(form->memo1->Modified());
    // Not modified: nothing is asked.
    form->memo1->SetModified(false);
    form->Create1Click();
    QVERIFY(sandbox.Dialogs.Asked.empty());
    QTest::keyClicks(form->memo1, "c");
    sandbox.Dialogs.SaveAnswers.push_back(sandbox.FilePath("c"));
    form->Saveas1Click();
    QVERIFY(form->memo1->Modified());
    QTest::keyClicks(form->memo1, "d");
    sandbox.Dialogs.ConfirmAnswers.push_back(TModalResult::mrYes);
    QVERIFY(form->close());
    QCOMPARE(sandbox.Dialogs.Asked.back().Text, QString("Do you want to save current file?"));
    QCOMPARE(PadsingleSandbox::DocumentText(sandbox.FilePath("c")), QString("cd"));
}

void TestPadsingle::fontDialogStartsFromPresets() {
    PadsingleSandbox sandbox;
    sandbox.Write("presets.dat", "255\r\n16777215\r\n14\r\nDejaVu Serif\r\nenglish\r\n");
    auto form = sandbox.Start();
    QCOMPARE(form->memo1->Font().family(), QString("DejaVu Serif"));
    QCOMPARE(form->memo1->Font().pointSize(), 14);
    QCOMPARE(form->memo1->FontColor(), 255);
    // Cancelled: the dialog showed the stored font and colour; nothing changed.
    sandbox.Dialogs.FontAnswers.push_back(std::nullopt);
    form->Font1Click();
    QCOMPARE(sandbox.Dialogs.Asked.back().Text, QString("DejaVu Serif"));
    QCOMPARE(form->FontDialog1.Font.pointSize(), 14);
    QCOMPARE(form->FontDialog1.Color, 255);
    QCOMPARE(form->memo1->Font().family(), QString("DejaVu Serif"));
    QCOMPARE(QApplication::focusWidget(), form->memo1);
    // A colour chosen through Text color is the font dialog's colour next time.
    sandbox.Dialogs.ColorAnswers.push_back(0x00FF00);
    form->extcolor1Click();
    QFont chosen("DejaVu Sans");
    chosen.setPointSize(20);
    chosen.setBold(true);
    sandbox.Dialogs.FontAnswers.push_back(dz::FontChoice{chosen, 0x0000FF});
    form->Font1Click();
    QCOMPARE(form->FontDialog1.Color, 0x0000FF); // what the user chose, after 0x00FF00 was offered
    QCOMPARE(form->memo1->Font().family(), QString("DejaVu Sans"));
    QVERIFY(form->memo1->Font().bold());
    QCOMPARE(form->memo1->FontColor(), 0x0000FF);
    QCOMPARE(dz::Presets.FontSize, 20);
    QCOMPARE(QString::fromStdString(dz::Presets.FontName), QString("DejaVu Sans"));
    QCOMPARE(dz::Presets.TextColor, 0x0000FF);
    // Every opening starts from Presets again: a changed record shows; the style stays.
    dz::Presets.SetFontSize(9);
    sandbox.Dialogs.FontAnswers.push_back(std::nullopt);
    form->Font1Click();
    QCOMPARE(form->FontDialog1.Font.pointSize(), 9);
    QVERIFY(form->FontDialog1.Font.bold());
    QVERIFY(!form->memo1->Modified());
}

void TestPadsingle::coloursWordWrapAndStatusBar() {
    PadsingleSandbox sandbox;
    auto form = sandbox.Start();
    // Both colour commands share the dialog, which opens on the colour last chosen.
    sandbox.Dialogs.ColorAnswers = {111, std::nullopt, 222};
    form->Background1Click();
    form->extcolor1Click();
    form->extcolor1Click();
    QCOMPARE(sandbox.Dialogs.Asked[1].Text, QString("111"));
    QCOMPARE(sandbox.Dialogs.Asked[2].Text, QString("111"));
    QCOMPARE(form->memo1->Color(), 111);
    QCOMPARE(form->memo1->FontColor(), 222);
    QCOMPARE(dz::Presets.BackColor, 111);
    QCOMPARE(dz::Presets.TextColor, 222);
    // Word wrap: off at start, toggled on and off, text and modified flag kept.
    form->memo1->SetText(QString("word ").repeated(200).toStdU16String());
    QCOMPARE(form->memo1->LineCount(), 1);
    form->Wordwrap1Click();
    QVERIFY(form->memo1->LineCount() > 3);
    form->Wordwrap1Click();
    QCOMPARE(form->memo1->LineCount(), 1);
    QVERIFY(!form->memo1->Modified());
    // Status bar: hidden and shown again with its text; the text area takes the room.
    form->Timer1->SetEnabled(false); // the clock would write over the text
    form->StatusPanel->SetText("status text");
    const int height = form->memo1->height();
    form->Statusbar2Click();
    QVERIFY(form->StatusBar1->isHidden());
    QTRY_VERIFY(form->memo1->height() > height);
    form->Statusbar2Click();
    QVERIFY(!form->StatusBar1->isHidden());
    QCOMPARE(form->StatusPanel->Text(), QString("status text"));
    QVERIFY(sandbox.Dialogs.ColorAnswers.empty());
}

void TestPadsingle::boldDoesNotSurviveARestart() {
    PadsingleSandbox sandbox;
    {
        auto form = sandbox.Start();
        QFont bold("DejaVu Sans");
        bold.setPointSize(16);
        bold.setBold(true);
        sandbox.Dialogs.FontAnswers.push_back(dz::FontChoice{bold, 0});
        form->Font1Click();
        QVERIFY(form->memo1->Font().bold());
        QVERIFY(form->close());
    }
    QVERIFY(PadsingleSandbox::Read(sandbox.Presets).contains("16\r\nDejaVu Sans\r\n"));
    dz::Presets = dz::TPresets();
    auto form = sandbox.Start();
    QCOMPARE(form->memo1->Font().family(), QString("DejaVu Sans"));
    QCOMPARE(form->memo1->Font().pointSize(), 16);
    QVERIFY(!form->memo1->Font().bold());
}

void TestPadsingle::failedOpenAndFailedSaveChangeNothing() {
    PadsingleSandbox sandbox;
    const QByteArray original("{\\rtf1 original\\par}");
    const QString file = sandbox.Write("a.rtf", original);
    auto form = sandbox.Start({file});
    QTest::keyClicks(form->memo1, "x");
    const std::u16string text = form->memo1->Text();
    auto unchanged = [&] {
        QCOMPARE(form->memo1->Text(), text);
        QCOMPARE(form->FileName, file);
        QCOMPARE(form->Caption(), QString("a.rtf - Tevrin Dadodez"));
        QVERIFY(form->memo1->Modified());
        QVERIFY(!form->memo1->ReadOnly());
        QCOMPARE(PadsingleSandbox::Read(file), original);
    };
    // Open of a file that cannot be read (the question answered No first).
    sandbox.Dialogs.ConfirmAnswers.push_back(TModalResult::mrNo);
    sandbox.Dialogs.OpenAnswers.push_back(sandbox.FilePath("missing.rtf"));
    QVERIFY(!dz::TApplication::Guard([&] { form->Open1Click(); }));
    QVERIFY2(sandbox.Dialogs.Errors().value(0).startsWith("Cannot open file"), qPrintable(sandbox.Dialogs.Errors().value(0)));
    unchanged();
    // Save and Save as onto a full disk.
    {
        dz::ScopedWriteFault fault(dz::ScopedWriteFault::Write, ENOSPC, 4);
        QVERIFY(!dz::TApplication::Guard([&] { form->Save1Click(); }));
        sandbox.Dialogs.SaveAnswers.push_back(sandbox.FilePath("b.rtf"));
        QVERIFY(!dz::TApplication::Guard([&] { form->Saveas1Click(); }));
    }
    QCOMPARE(sandbox.Dialogs.Errors().size(), 3);
    QVERIFY(!QFile::exists(sandbox.FilePath("b.rtf")));
    unchanged();
    // The error boxes carry the platform's default title: no application title is set.
    QCOMPARE(sandbox.Dialogs.Asked.back().Caption, dz::DefaultApplicationTitle(QCoreApplication::applicationName()));
}

void TestPadsingle::failedCommandLineLoad() {
    // A file that is there but cannot be read: reported, the window is usable, its presets
    // are read and applied, and a Save asks for a name rather than replacing the file.
    PadsingleSandbox sandbox;
    const QByteArray presets("255\r\n16777215\r\nbad\r\nDejaVu Serif\r\nenglish\r\n");
    sandbox.Write("presets.dat", presets);
    QDir(sandbox.FilePath("")).mkdir("folder.rtf");
    auto form = sandbox.Start({sandbox.FilePath("folder.rtf")});
    QCOMPARE(sandbox.Dialogs.Errors().size(), 2); // the file, then the bad size line
    QCOMPARE(form->FileName, QString("untitled"));
    QCOMPARE(form->memo1->FontColor(), 255);
    QCOMPARE(form->memo1->Font().pointSize(), 12); // the lines from the bad one on: defaults
    // The close writes no value that was never read: the damaged line and the lines after it
    // keep their stored bytes, not the defaults the window fell back to.
    QVERIFY(form->close());
    QCOMPARE(PadsingleSandbox::Read(sandbox.Presets), presets);
    // A file that does not exist yet keeps its name, so Save creates it.
    auto fresh = sandbox.Start({sandbox.FilePath("new.rtf")});
    QCOMPARE(fresh->Caption(), QString("new.rtf - Tevrin Dadodez"));
    const QStringList errors = sandbox.Dialogs.Errors(); // the missing file, the bad size line
    QCOMPARE(errors.size(), 4);
    QVERIFY2(errors[2].contains("new.rtf"), qPrintable(errors[2]));
    QTest::keyClicks(fresh->memo1, "new");
    fresh->Save1Click();
    QCOMPARE(PadsingleSandbox::DocumentText(sandbox.FilePath("new.rtf")), QString("new"));
}

// The stored language takes effect at the first activation, on the menu and the About box;
// the save question stays English; Format > English / Russian switch at once; the status line
// speaks the current language.
void TestPadsingle::languageStatusLineAndAbout() {
    PadsingleSandbox sandbox;
    sandbox.Write("presets.dat", "0\r\n16777215\r\n12\r\nTimes New Roman\r\nrussian\r\n");
    auto form = sandbox.Start();
    dz::TGoto_dialog gotoDialog;
    dz::TForm3 about(dz::TEdition::Padsingle);
    form->FormActivate();
    QCOMPARE(form->File1->Caption(), QString("Файл"));
    QCOMPARE(about.StaticText2->text(), QString("Dadodez в1.0"));
    QCOMPARE(about.windowTitle(), QString("About"));

    form->UpdateStatusLine();
    QVERIFY2(form->StatusPanel->text().startsWith("Время:"), qPrintable(form->StatusPanel->text()));

    QTest::keyClicks(form->memo1, "typed");
    sandbox.Dialogs.ConfirmAnswers.push_back(TModalResult::mrCancel);
    dz::TApplication::Guard([&] { form->Create1Click(); });
    QCOMPARE(sandbox.Dialogs.Asked.front().Text, QString("Do you want to save current file?"));
    QCOMPARE(Q(form->memo1->Text()), QString("typed"));

    form->English1Click();
    QCOMPARE(form->File1->Caption(), QString("File"));
    QCOMPARE(about.StaticText2->text(), QString("Dadodez v1.0"));
    form->UpdateStatusLine();
    QVERIFY2(form->StatusPanel->text().startsWith("Time:"), qPrintable(form->StatusPanel->text()));
    QCOMPARE(dz::Presets.Language, std::string("english"));
    form->Russian1Click();
    QCOMPARE(form->File1->Caption(), QString("Файл"));
    QCOMPARE(dz::Presets.Language, std::string("russian"));
    form->memo1->SetModified(false);
}


// The modeless boxes created on their own, as the program creates them, stay in front of the
// window: Go to (padsingle's own design) and the About box.
void TestPadsingle::goToAndAboutStayAboveTheWindow() {
    PadsingleSandbox sandbox;
    auto form = sandbox.Start();
    dz::TGoto_dialog gotoDialog(dz::TEdition::Padsingle);
    dz::TForm3 about(dz::TEdition::Padsingle);
    form->Goto1Click();
    form->About1Click();
    for (QWidget* box : {static_cast<QWidget*>(&gotoDialog), static_cast<QWidget*>(&about)}) {
        QVERIFY(box->isVisible());
        QVERIFY(box->windowHandle());
        QCOMPARE(box->windowHandle()->transientParent(), form->windowHandle());
        box->hide();
    }
}

// Every key press and click, the second and later ones to the same control included, brings
// the status line up to date at once (the clock is stopped, so only the presses can); the
// window sees a key before the text area does, so the column is the one before it.
void TestPadsingle::everyPressUpdatesTheStatusLine() {
    PadsingleSandbox sandbox;
    auto form = sandbox.Start();
    form->Timer1->SetEnabled(false);
    form->memo1->setFocus();
    for (int press = 0; press < 3; ++press) {
        form->StatusPanel->SetText("stale");
        QTest::keyClick(form->memo1, Qt::Key_A);
        QVERIFY2(form->StatusPanel->Text().contains("Column: " + QString::number(press + 1)),
                 qPrintable(form->StatusPanel->Text()));
    }
    for (QWidget* target : {static_cast<QWidget*>(form->memo1->viewport()), static_cast<QWidget*>(form->StatusBar1)})
        for (int press = 0; press < 2; ++press) {
            form->StatusPanel->SetText("stale");
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
            QVERIFY(form->StatusPanel->Text() != "stale");
        }
}

DADODEZ_PADSINGLE_TEST_MAIN(TestPadsingle)
#include "tst_padsingle.moc"
