// padmulti's main menu: the tree with its captions, shortcuts and pictures, access keys, and
// the timer that makes the document commands unavailable while no document is open.

#include "tests/support/ScriptedDialogs.h"
#include "PadmultiFixture.h"

#include "platform/app/Dialogs.h"
#include "platform/app/Timer.h"
#include "platform/text/edit/TMemo.h"
#include "resources/ImageList.h"
#include "shared/FindDialogs.h"
#include "shared/MenuItem.h"
#include "shared/Unit2.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

using dz::TMenuItem;

// Checks the main menu and what hangs on it by building real frames and asking them, with no stubs
// for the menu itself. Two tests read the freshly built TForm1: the first walks the item tree
// against a table, the second reads the dialog settings. The other three use StartFrame, which
// brings up a frame with one document, then drive it through keys, clicks or marks and look at the
// documents. Availability follows a timer, so that test has to wait for the state instead of
// reading it at once.
class CommandsMenuTest : public QObject {
    Q_OBJECT
private slots:
    void MenuTreeCaptionsShortcutsAndPictures() {
        // Declared before the frame, here and in the other tests, so it is in place while the
        // frame is built and is destroyed after it.
        PresetsSandbox sandbox;
        TForm1 frame; // not shown: the captions are the design ones
        struct Row {
            const char* Parent;
            const char* Name;
            const char* Caption;
            // The number and the key sequence beside it must agree: 16462 is 16384 for Ctrl plus
            // 78, the code of N, while F11 is a bare 122. Zero goes with an empty sequence.
            int ShortCut;
            QKeySequence Keys;
            int Image;
        };
        // Rows stand in the order AllItems() returns: an item, then its whole submenu, then its
        // next sibling. English1 and Russian1 therefore come between Language1 and Fullscreen1,
        // and a new menu item needs its row at the matching place.
        const Row table[] = {
            {"", "File1", "File", 0, {}, -1},
            {"File1", "Create1", "Create", 16462, QKeySequence("Ctrl+N"), 0},
            {"File1", "Open1", "Open", 16463, QKeySequence("Ctrl+O"), 1},
            {"File1", "Save1", "Save", 16467, QKeySequence("Ctrl+S"), 2},
            {"File1", "Saveas1", "Save as...", 0, {}, 2},
            {"File1", "PrinterSetup1", "Printer Setup", 0, {}, 3},
            {"File1", "Print1", "Print", 16464, QKeySequence("Ctrl+P"), 3},
            {"File1", "Exit1", "Exit", 0, {}, -1},
            {"", "Eidt1", "Edit", 0, {}, -1},
            {"Eidt1", "Undo1", "Undo", 16474, QKeySequence("Ctrl+Z"), 4},
            {"Eidt1", "Cut1", "Cut", 16472, QKeySequence("Ctrl+X"), 5},
            {"Eidt1", "Copy1", "Copy", 16451, QKeySequence("Ctrl+C"), 6},
            {"Eidt1", "Paste1", "Paste", 16470, QKeySequence("Ctrl+V"), 7},
            {"Eidt1", "Find1", "Find", 16454, QKeySequence("Ctrl+F"), 15},
            {"Eidt1", "Replace1", "Replace", 16456, QKeySequence("Ctrl+H"), -1},
            {"Eidt1", "Goto1", "Go to...", 16455, QKeySequence("Ctrl+G"), -1},
            {"Eidt1", "Selectall1", "Select all", 16449, QKeySequence("Ctrl+A"), -1},
            {"", "Format1", "Format", 0, {}, -1},
            {"Format1", "Font1", "Font", 0, {}, 21},
            {"Format1", "Wordwrap1", "Word wrap", 0, {}, 18},
            {"Format1", "extcolor1", "Text color", 0, {}, 17},
            {"", "View1", "View", 0, {}, -1},
            {"View1", "Statusbar2", "Status bar", 0, {}, 18},
            {"View1", "Background1", "Background", 0, {}, 17},
            {"View1", "Language1", "Language", 0, {}, -1},
            {"Language1", "English1", "English", 0, {}, 18},
            {"Language1", "Russian1", "Russian", 0, {}, -1},
            {"View1", "Fullscreen1", "Fullscreen", 122, QKeySequence("F11"), -1},
            {"", "Help1", "Help", 0, {}, -1},
            {"Help1", "About1", "About", 0, {}, -1},
        };
        const QList<TMenuItem*> items = frame.MainMenu1->AllItems();
        // A mismatch ends the test here, which keeps table[i] below from reading past the last
        // row.
        QCOMPARE(items.size(), int(std::size(table)));
        for (int i = 0; i < items.size(); ++i) {
            const Row& row = table[i];
            TMenuItem* item = items[i];
            QCOMPARE(item->Name(), QString(row.Name));
            QCOMPARE(item->Parent() ? item->Parent()->Name() : QString(), QString(row.Parent));
            QCOMPARE(item->Caption(), QString(row.Caption));
            QCOMPARE(item->ShortCut(), row.ShortCut);
            QCOMPARE(item->Action()->shortcut(), row.Keys);
            QCOMPARE(item->ImageIndex(), row.Image);
            // Image 0 is a real picture (Create1 has it), so a negative index alone means an empty
            // icon.
            QCOMPARE(item->Action()->icon().isNull(), row.Image < 0);
            QCOMPARE(item->GroupIndex, item->Parent() ? 0 : 1);
            QVERIFY2(item->Items().isEmpty() || item->Menu(), row.Name);
        }

        // No separators, and within each menu every item has its own access key.
        QList<QList<TMenuItem*>> levels{frame.MainMenu1->Items()};
        // Gathers one list per menu: the bar itself, then File, Edit, Format, View, Language and
        // Help, seven in all.
        for (TMenuItem* item : items)
            if (!item->Items().isEmpty())
                levels.append(item->Items());
        for (const QList<TMenuItem*>& level : levels) {
            // A fresh set for each menu, since the same letter may serve in two different menus.
            QSet<QChar> keys;
            for (TMenuItem* item : level) {
                const QString shown = item->ShownText();
                // Exactly one mark also guarantees that indexOf below finds it. Upper-casing the
                // letter makes "f" and "F" count as the same key.
                QCOMPARE(shown.count('&'), 1);
                const QChar key = shown.at(shown.indexOf('&') + 1).toUpper();
                QVERIFY2(!keys.contains(key), qPrintable(shown));
                keys.insert(key);
                // remove() changes the string in place, so it works on a copy.
                QString plain = shown;
                QCOMPARE(plain.remove('&'), item->Caption());
            }
            // Items on the bar have no parent, so their actions live in the menu bar. The cast
            // gives both branches one pointer type.
            QWidget* container = level.first()->Parent() ? static_cast<QWidget*>(level.first()->Parent()->Menu())
                                                         : frame.menuBar();
            for (QAction* action : container->actions())
                QVERIFY(!action->isSeparator());
            // Catches an action that was added to the widget without a menu item behind it.
            QCOMPARE(container->actions().size(), level.size());
        }
        QCOMPARE(frame.Timer1->Interval(), 100);
    }

    void CommonDialogSettings() {
        PresetsSandbox sandbox;
        TForm1 frame;
        QCOMPARE(frame.OpenDialog1.Filter, QString("Допустимые типы|*.txt;*.htm*|Все файлы|*.*"));
        QCOMPARE(frame.OpenDialog1.FilterIndex, 1);
        QCOMPARE(frame.SaveDialog1.Filter, QString("Текстовый файл|*.txt|Любой файл"));
        QCOMPARE(frame.SaveDialog1.FilterIndex, 1);
        QCOMPARE(frame.FontDialog1.Font.family(), QString("MS Sans Serif"));
        QCOMPARE(frame.FontDialog1.Font.pixelSize(), 11);
        QCOMPARE(frame.FontDialog1.Color, dz::clWindowText);
        QCOMPARE(frame.ColorDialog1, dz::clBlack);
        // The mask leaves two flags to compare: frDown must be set and frMatchCase clear, whatever
        // the other options are.
        QCOMPARE(frame.FindDialog1->Options() & (dz::frDown | dz::frMatchCase), unsigned(dz::frDown));
        QCOMPARE(frame.ReplaceDialog1->Options() & (dz::frDown | dz::frMatchCase), unsigned(dz::frDown));
    }

    void DocumentCommandsFollowTheOpenDocuments() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        dz::TGoto_dialog gotoDialog;
        auto frame = StartFrame();
        // Qt delivers shortcuts to the active window, so the key presses below depend on this.
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        const QList<TMenuItem*> needDocument{frame->Save1, frame->Saveas1, frame->Print1,
                                             frame->Eidt1, frame->Format1, frame->Background1};
        // True once all six items and their actions are enabled; checking both catches an item
        // whose action lags behind it.
        auto available = [&] {
            for (TMenuItem* item : needDocument)
                if (!item->Enabled() || !item->Action()->isEnabled())
                    return false;
            return true;
        };
        QVERIFY(QTest::qWaitFor(available, 1000));

        frame->ActiveDocument()->close();
        QVERIFY(frame->Documents().isEmpty());
        // Disabled by the timer's tick (its 100 ms interval is checked with the menu tree);
        // no wall-clock bound here, which a loaded machine could break.
        QVERIFY(QTest::qWaitFor([&] {
            // Not the same as !available(), which would already hold when the first of the six
            // went off; here every one must be off.
            for (TMenuItem* item : needDocument)
                if (item->Enabled())
                    return false;
            return true;
        }, 5000));
        QVERIFY(!frame->Eidt1->Menu()->menuAction()->isEnabled()); // greyed on the bar

        // The shortcuts of unavailable commands do nothing: nothing is asked or shown.
        for (const char* keys : {"Ctrl+S", "Ctrl+P", "Ctrl+Z", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+F",
                                 "Ctrl+H", "Ctrl+G", "Ctrl+A"})
            QTest::keySequence(frame.get(), QKeySequence(keys));
        QVERIFY(dialogs.Asked.empty());
        QVERIFY(!frame->FindDialog1->isVisible());
        QVERIFY(!frame->ReplaceDialog1->isVisible());
        QVERIFY(!gotoDialog.isVisible());
        // Items under a disabled menu do nothing even when pressed directly.
        frame->Find1->Click();
        // Find1 is not in needDocument itself; its parent Eidt1 is what blocks it.
        QVERIFY(!frame->FindDialog1->isVisible());

        // Create stays available; the next tick makes the commands available again.
        QTest::keySequence(frame.get(), QKeySequence("Ctrl+N"));
        QCOMPARE(frame->Documents().size(), 1);
        QVERIFY(QTest::qWaitFor(available, 5000));
        QTest::keySequence(frame.get(), QKeySequence("Ctrl+F"));
        // The same key did nothing earlier, so this also shows that key presses do reach the frame
        // and the earlier silence came from the disabled menu.
        QVERIFY(frame->FindDialog1->isVisible());
    }

    void WordWrapMarkIsTheSettingForEveryWindow() {
        PresetsSandbox sandbox;
        auto frame = StartFrame();
        frame->Create1Click();
        frame->Create1Click();
        const QList<TForm4*> documents = frame->Documents();
        // The start-up document plus the two created above.
        QCOMPARE(documents.size(), 3);
        documents[1]->Memo1->SetText(u"typed");
        // Set by hand so that the check below can tell whether rewrapping touches the flag.
        documents[1]->Memo1->SetModified(true);

        // The picture is the setting: -1 means no mark and no wrapping, CheckImage means wrapping.
        // Changing it does not by itself promise anything about open windows; ApplyWordWrapMark
        // carries it to them.
        frame->Wordwrap1->SetImageIndex(-1);
        frame->ApplyWordWrapMark();
        for (TForm4* document : documents)
            QVERIFY(!document->Memo1->WordWrap());
        QVERIFY(documents[1]->Memo1->Modified());
        QCOMPARE(documents[1]->Memo1->Text(), std::u16string(u"typed"));
        frame->Create1Click(); // a new window takes the state the mark shows
        QVERIFY(!frame->ActiveDocument()->Memo1->WordWrap());

        frame->Wordwrap1->SetImageIndex(dz::CheckImage);
        frame->ApplyWordWrapMark();
        // Asks for the list again, because the earlier copy lacks the window created since.
        for (TForm4* document : frame->Documents())
            QVERIFY(document->Memo1->WordWrap());
        QCOMPARE(frame->Wordwrap1->ImageIndex(), 18);
    }

    void ExitAsksTheMainWindowToClose() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        frame->ActiveDocument()->Memo1->SetText(u"changed");
        // The unsaved change is what makes closing ask, and so what gives the scripted answer
        // something to decide.
        frame->ActiveDocument()->Memo1->SetModified(true);
        dialogs.ConfirmAnswers = {dz::TModalResult::mrCancel};
        frame->Exit1->Click();
        QVERIFY(frame->isVisible());
        dialogs.ConfirmAnswers = {dz::TModalResult::mrNo};
        // Created after the cancelled attempt and before the second click, since a spy records
        // only what is emitted during its lifetime.
        QSignalSpy closed(frame.get(), &TForm1::Closed);
        frame->Exit1->Click();
        QCOMPARE(closed.size(), 1);
    }
};

DADODEZ_GUI_TEST_MAIN(CommandsMenuTest)
#include "tst_commands_menu.moc"
