// padmulti's Edit commands, Find, Replace and Go to, acting on whichever document is active
// at the moment of each command or button press.

#include "tests/support/ScriptedDialogs.h"
#include "PadmultiFixture.h"

#include "platform/app/Dialogs.h"
#include "platform/text/edit/TMemo.h"
#include "shared/Beep.h"
#include "shared/FindDialogs.h"
#include "shared/MenuItem.h"
#include "shared/Unit2.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>

namespace {

struct BeepCounter {
    int Count = 0;
    BeepCounter() { dz::SetBeepHandler([this] { ++Count; }); }
    ~BeepCounter() { dz::SetBeepHandler(nullptr); }
};

void Press(QDialog* dialog, const char* button) { dialog->findChild<QPushButton*>(button)->click(); }

} // namespace

class CommandsEditTest : public QObject {
    Q_OBJECT
private slots:
    void DialogsActOnTheDocumentActiveAtEachPress() {
        PresetsSandbox sandbox;
        BeepCounter beeps;
        auto frame = StartFrame();
        TForm4* one = frame->ActiveDocument();
        one->Memo1->SetText(u"ab ab");
        frame->Create1Click();
        TForm4* two = frame->ActiveDocument();
        two->Memo1->SetText(u"xx ab");

        frame->Find1->Click();
        QVERIFY(frame->FindDialog1->isVisible());
        frame->FindDialog1->SetFindText("AB"); // match case unticked: found regardless of case
        Press(frame->FindDialog1, "FindNext");
        QCOMPARE(two->Memo1->SelStart(), 3);
        QCOMPARE(one->Memo1->SelLength(), 0);

        frame->ClientArea->setActiveSubWindow(one);
        Press(frame->FindDialog1, "FindNext");
        QCOMPARE(one->Memo1->SelStart(), 0);
        QCOMPARE(one->Memo1->SelLength(), 2);
        Press(frame->FindDialog1, "FindNext");
        QCOMPARE(one->Memo1->SelStart(), 3);
        QCOMPARE(beeps.Count, 0);
        Press(frame->FindDialog1, "FindNext"); // no wrap
        QCOMPARE(beeps.Count, 1);
        QCOMPARE(one->Memo1->SelStart(), 3);

        frame->FindDialog1->findChild<QCheckBox*>("MatchCase")->setChecked(true);
        Press(frame->FindDialog1, "FindNext");
        QCOMPARE(beeps.Count, 2);

        // Replace All in the active document only; it ends with one beep.
        frame->Replace1->Click();
        QVERIFY(frame->ReplaceDialog1->isVisible());
        frame->ReplaceDialog1->SetFindText("ab");
        frame->ReplaceDialog1->SetReplaceText("abab");
        one->Memo1->SetSelStart(0);
        Press(frame->ReplaceDialog1, "ReplaceAll");
        QCOMPARE(one->Memo1->Text(), std::u16string(u"abab abab"));
        QCOMPARE(two->Memo1->Text(), std::u16string(u"xx ab"));
        QCOMPARE(beeps.Count, 3);
        QVERIFY(!one->Memo1->CanUndo());

        // Replace replaces the next occurrence at once; its Find Next searches down.
        frame->ClientArea->setActiveSubWindow(two);
        two->Memo1->SetSelStart(0);
        frame->ReplaceDialog1->SetReplaceText("Q");
        Press(frame->ReplaceDialog1, "Replace");
        QCOMPARE(two->Memo1->Text(), std::u16string(u"xx Q"));
        QCOMPARE(two->Memo1->SelStart(), 4);
        QCOMPARE(beeps.Count, 3);
        Press(frame->ReplaceDialog1, "FindNext");
        QCOMPARE(beeps.Count, 4);
        // A selection that is the search text in other case is replaced at once (match case off).
        two->Memo1->SetText(u"xAB ab");
        two->Memo1->SetSel(1, 3);
        frame->ReplaceDialog1->SetFindText("ab");
        Press(frame->ReplaceDialog1, "Replace");
        QCOMPARE(two->Memo1->Text(), std::u16string(u"xQ ab"));

        // No document: the presses do nothing.
        two->Memo1->SetModified(false);
        one->Memo1->SetModified(false);
        one->close();
        two->close();
        QVERIFY(frame->Documents().isEmpty());
        Press(frame->FindDialog1, "FindNext");
        Press(frame->ReplaceDialog1, "ReplaceAll");
        QCOMPARE(beeps.Count, 4);
    }

    void ClipboardUndoAndSelectAll() {
        PresetsSandbox sandbox;
        auto frame = StartFrame();
        TForm4* document = frame->ActiveDocument();
        // Select all keeps the user's place in a long text.
        std::u16string many;
        for (int i = 0; i < 300; ++i)
            many += u"line\r\n";
        document->Memo1->SetText(many);
        document->Memo1->SetSelStart(0);
        frame->Selectall1->Click();
        QCOMPARE(document->Memo1->SelLength(), static_cast<int>(many.size()));
        QCOMPARE(document->Memo1->verticalScrollBar()->value(), 0);
        document->Memo1->SetText(u"hello world");
        frame->Selectall1->Click();
        QCOMPARE(document->Memo1->SelLength(), 11);
        document->Memo1->SetSel(0, 5);
        frame->Copy1->Click();
        QCOMPARE(QApplication::clipboard()->text(), QString("hello"));
        frame->Cut1->Click();
        QCOMPARE(document->Memo1->Text(), std::u16string(u" world"));
        document->Memo1->SetSel(6, 6);
        frame->Paste1->Click();
        QCOMPARE(document->Memo1->Text(), std::u16string(u" worldhello"));
        frame->Undo1->Click();
        QCOMPARE(document->Memo1->Text(), std::u16string(u" world"));
    }

    void GoToActsOnTheActiveDocument() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        dz::TGoto_dialog gotoDialog;
        auto frame = StartFrame();
        TForm4* one = frame->ActiveDocument();
        one->Memo1->SetText(u"abc\r\ndefg\r\nhi");
        frame->Create1Click();
        TForm4* two = frame->ActiveDocument();
        two->Memo1->SetText(u"a\r\nb\r\nc\r\nd");

        frame->Goto1->Click();
        QVERIFY(gotoDialog.isVisible());
        gotoDialog.Edit1->setText("4");
        // Go to again while the dialog is open behind the frame brings it back to the front
        // with its text as it was.
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        frame->Goto1->Click();
        QVERIFY(QTest::qWaitForWindowActive(&gotoDialog));
        QCOMPARE(gotoDialog.Edit1->text(), QString("4"));
        frame->ClientArea->setActiveSubWindow(one); // looked up at the press
        gotoDialog.Button1->click();
        QVERIFY(!gotoDialog.isVisible());
        QCOMPARE(dialogs.Messages(), QStringList{"No such string"});
        frame->ClientArea->setActiveSubWindow(two);
        frame->Goto1->Click();
        gotoDialog.Button1->click();
        QCOMPARE(two->Memo1->SelStart(), 9);
        QCOMPARE(gotoDialog.Edit1->text(), QString("4"));
    }
};

DADODEZ_GUI_TEST_MAIN(CommandsEditTest)
#include "tst_commands_edit.moc"
