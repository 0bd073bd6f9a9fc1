// The Find, Replace and Go to dialogs and the menu pictures, as widgets.
#include "tests/support/ScriptedDialogs.h"
#include "platform/app/Dialogs.h"
#include "presets/Presets.h"
#include "resources/ImageList.h"
#include "shared/FindDialogs.h"
#include "shared/Unit2.h"

#include "../unit/FakeMemo.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>
#include <memory>

using namespace dz;
using dz::testing::FakeMemo;

class TestCommandsDialogs : public QObject {
    Q_OBJECT

private slots:
    void findDialogPressesReportTheButtonAndTheChoices() {
        TFindDialog dialog;
        QVector<TFindOptions> pressed;
        dialog.OnFind = [&](TFindDialog* sender) {
            QCOMPARE(sender, &dialog);
            pressed << sender->Options();
        };
        dialog.Execute();
        auto* findNext = dialog.findChild<QPushButton*>("FindNext");
        QVERIFY(!findNext->isEnabled()); // nothing to search for yet
        dialog.SetFindText("abc");
        QVERIFY(findNext->isEnabled());
        findNext->click();
        dialog.findChild<QCheckBox*>("MatchCase")->setChecked(true);
        dialog.findChild<QRadioButton*>("Up")->setChecked(true);
        findNext->click();
        QCOMPARE(pressed.size(), 2);
        QCOMPARE(pressed[0] & (frFindNext | frDown | frMatchCase), TFindOptions(frFindNext | frDown));
        QCOMPARE(pressed[1] & (frFindNext | frDown | frMatchCase), TFindOptions(frFindNext | frMatchCase));
    }

    void replaceDialogButtonsAndSeparateTexts() {
        TFindDialog find;
        TReplaceDialog replace;
        QVector<TFindOptions> finds, replaces;
        replace.OnFind = [&](TFindDialog* s) { finds << s->Options(); };
        replace.OnReplace = [&](TFindDialog* s) { replaces << s->Options(); };
        replace.SetFindText("a");
        replace.SetReplaceText("b");
        replace.findChild<QPushButton*>("FindNext")->click();
        replace.findChild<QPushButton*>("Replace")->click();
        replace.findChild<QPushButton*>("ReplaceAll")->click();
        QCOMPARE(finds.size(), 1);
        QVERIFY(finds[0] & frFindNext);
        QCOMPARE(replaces.size(), 2);
        QVERIFY((replaces[0] & frReplace) && !(replaces[0] & frReplaceAll));
        QVERIFY((replaces[1] & frReplaceAll) && !(replaces[1] & frReplace));
        QVERIFY(replaces[1] & frDown);
        QCOMPARE(replace.findChild<QRadioButton*>("Up"), nullptr); // no direction on Replace

        // Tab: the fields, then the choice, then the buttons.
        QStringList chain;
        QWidget* widget = replace.findChild<QLineEdit*>("FindWhat");
        while (chain.size() < 7) {
            if (widget->focusPolicy() & Qt::TabFocus)
                chain << widget->objectName();
            widget = widget->nextInFocusChain();
        }
        QCOMPARE(chain, (QStringList{"FindWhat", "ReplaceWith", "MatchCase", "FindNext", "Replace",
                                     "ReplaceAll", "Cancel"}));

        // Each dialog keeps its own texts, at most 255 characters, through closing.
        find.SetFindText(QString(300, 'x'));
        QCOMPARE(find.FindText().size(), 255);
        QCOMPARE(replace.FindText(), QString("a"));
        replace.Execute();
        replace.findChild<QPushButton*>("Cancel")->click();
        QVERIFY(!replace.isVisible());
        replace.Execute();
        QCOMPARE(replace.FindText(), QString("a"));
        QCOMPARE(replace.ReplaceText(), QString("b"));
        auto* typed = replace.findChild<QLineEdit*>("ReplaceWith");
        QTest::keyClicks(typed, QString(260, 'y'));
        QCOMPARE(replace.ReplaceText().size(), 255);
    }

    void gotoDialogLayout() {
        TGoto_dialog dialog;
        QCOMPARE(dialog.windowTitle(), QString("Go to string"));
        QCOMPARE(dialog.size(), QSize(236, 112));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize()); // not resizable
        QCOMPARE(dialog.Label1->geometry(), QRect(6, 16, 91, 13));
        QCOMPARE(dialog.Label1->text(), QString("Enter string number"));
        dialog.show(); // a wider face than the design's: the label grows, up to Edit1
        const QRect label = dialog.Label1->geometry();
        QCOMPARE(label.topLeft(), QPoint(6, 16));
        QVERIFY(label.width() >= 91 && label.right() < 132);
        QVERIFY(label.width() >= std::min(124, dialog.Label1->fontMetrics().horizontalAdvance(dialog.Label1->text())));
        dialog.hide();
        QCOMPARE(dialog.Edit1->geometry(), QRect(132, 8, 93, 21));
        QCOMPARE(dialog.Button1->geometry(), QRect(96, 56, 75, 25));
        QCOMPARE(dialog.Button1->text(), QString("Ok"));
        QCOMPARE(dialog.font().pixelSize(), 11);
        QVERIFY(!dialog.Button1->isDefault() && !dialog.Button1->autoDefault());
        QCOMPARE(dialog.Button1->nextInFocusChain(), static_cast<QWidget*>(dialog.Edit1));
        QVERIFY(dialog.Edit1->text().isEmpty());
        QVERIFY(!dialog.isVisible());
    }

    // padsingle's own design: an ordinary resizable frame at its place and outer size, on a
    // dialog's type so that the window manager keeps it with its window.
    void gotoDialogLayoutOfPadsingle() {
        TGoto_dialog dialog(TEdition::Padsingle);
        QCOMPARE(dialog.windowTitle(), QString("Go to string"));
        QVERIFY(dialog.minimumSize() != dialog.maximumSize()); // resizable
        QCOMPARE(dialog.windowType(), Qt::Dialog);
        QVERIFY(dialog.windowFlags().testFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
        QCOMPARE(dialog.Label1->geometry(), QRect(16, 16, 91, 13));
        QCOMPARE(dialog.Edit1->geometry(), QRect(120, 8, 137, 21));
        QCOMPARE(dialog.Button1->geometry(), QRect(96, 56, 75, 25));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.frameGeometry(), QRect(343, 277, 278, 139));
        const QRect label = dialog.Label1->geometry();
        QVERIFY(label.width() >= 91 && label.right() < 120);
    }

    void gotoDialogOk() {
        ScriptedDialogs dialogs;
        FakeMemo memo(u"abc\r\ndefg\r\nhi\r\n\r\nxyz", 7);
        TGoto_dialog dialog;
        int lookups = 0;
        dialog.Target = [&]() -> TCustomMemo* {
            ++lookups;
            return &memo;
        };
        Presets.Language = "english";

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.Edit1->setFocus();
        dialog.Edit1->setText("4");
        QTest::keyClick(dialog.Edit1, Qt::Key_Return); // Enter does not press Ok
        QVERIFY(dialog.isVisible());
        QCOMPARE(lookups, 0);

        dialog.Button1->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(memo.SelStart(), 15);
        QCOMPARE(dialog.Edit1->text(), QString("4")); // kept for the next use

        struct Case {
            const char* Field;
            const char* Language;
            QString Kind, Text;
        };
        const Case cases[] = {
            {"6", "english", "message", "No such string"},
            {"6", "russian", "message", "Нет такой строки"},
            {"6", "German", "", ""},
            {"12a", "english", "error", "'12a' is not a valid integer value."},
            {"", "english", "error", "'' is not a valid integer value."},
        };
        for (const auto& c : cases) {
            dialogs.Asked.clear();
            Presets.Language = c.Language;
            memo.SetSelStart(2);
            dialog.show();
            dialog.Edit1->setText(c.Field);
            dialog.Button1->click();
            QVERIFY(!dialog.isVisible());
            QCOMPARE(memo.SelStart(), 2);
            QCOMPARE(dialogs.Asked.size(), c.Kind.isEmpty() ? size_t(0) : size_t(1));
            if (!c.Kind.isEmpty()) {
                QCOMPARE(dialogs.Asked[0].Kind, c.Kind);
                QCOMPARE(dialogs.Asked[0].Text, c.Text);
            }
        }

        // The other program's dialog always speaks English.
        dialogs.Asked.clear();
        dialog.MessageFollowsLanguage = false;
        Presets.Language = "russian";
        dialog.Edit1->setText("9");
        dialog.Button1->click();
        QCOMPARE(dialogs.Messages(), QStringList{"No such string"});

        // No document: the number is still converted, then nothing happens.
        dialogs.Asked.clear();
        dialog.Target = [] { return static_cast<TCustomMemo*>(nullptr); };
        dialog.Edit1->setText("9");
        dialog.Button1->click();
        QVERIFY(dialogs.Asked.empty());
        dialog.Edit1->setText("x");
        dialog.Button1->click();
        QCOMPARE(dialogs.Errors(), QStringList{"'x' is not a valid integer value."});
    }

    // Opened again after it was closed, a dialog takes typing into its find-what field in
    // place of the old text, wherever the focus was when it closed; while it is open, Find
    // or Replace again only brings it to the front and leaves the focus where it is.
    void reopenedDialogTakesANewSearchText() {
        TReplaceDialog dialog;
        dialog.SetFindText("old");
        dialog.Execute();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* cancel = dialog.findChild<QPushButton*>("Cancel");
        cancel->setFocus(Qt::TabFocusReason);
        cancel->click();
        QVERIFY(!dialog.isVisible());

        dialog.Execute();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClicks(QApplication::focusWidget(), "new");
        QCOMPARE(dialog.FindText(), QString("new"));

        auto* matchCase = dialog.findChild<QCheckBox*>("MatchCase");
        matchCase->setFocus(Qt::TabFocusReason);
        dialog.Execute();
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(matchCase));
    }

    // A keyboard user sees at once where the keys go, before any Tab press: Go to opens with
    // the focus on Ok (first in the tab order), and an access key puts it on a choice of Find
    // or Replace (on X11 without the style's keyboard cue). A control with the focus looks
    // different from the same control without it.
    void focusIsVisibleWithoutATabPress() {
        struct Case {
            const char* Name;
            std::function<QDialog*()> Make;
            const char* Control;
            const char* Other; // takes the focus away from Control
        };
        const Case cases[] = {
            {"Go to's Ok", [] { return new TGoto_dialog; }, "Button1", "Edit1"},
            {"Find's Up", [] { return new TFindDialog; }, "Up", "FindWhat"},
            {"Replace's Match case", [] { return new TReplaceDialog; }, "MatchCase", "FindWhat"},
        };
        for (const Case& c : cases) {
            std::unique_ptr<QDialog> dialog(c.Make());
            dialog->show();
            dialog->activateWindow();
            QVERIFY2(QTest::qWaitForWindowActive(dialog.get()), c.Name);
            auto* control = dialog->findChild<QWidget*>(c.Control);
            auto* other = dialog->findChild<QWidget*>(c.Other);
            control->setFocus(Qt::OtherFocusReason);
            QVERIFY2(control->hasFocus(), c.Name);
            const QImage focused = control->grab().toImage();
            other->setFocus(Qt::OtherFocusReason);
            QVERIFY2(!control->hasFocus(), c.Name);
            QVERIFY2(control->grab().toImage() != focused, c.Name);
        }
    }

    void menuPicturesAreSixteenPixelsOnTransparentGround() {
        // The menu pictures, then the programs' own icon.
        for (int i = 0; i <= ImageListCount; ++i) {
            const QIcon icon = i < ImageListCount ? ImageListIcon(i) : ProgramIcon();
            const QImage image = icon.pixmap(16, 16).toImage();
            QCOMPARE(image.size(), QSize(16, 16));
            int painted = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    painted += qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(painted > 10 && painted < 256, qPrintable(QString::number(i)));
        }
        QVERIFY(ImageListIcon(-1).isNull());
        QVERIFY(ImageListIcon(ImageListCount).isNull());
    }
};

QTEST_MAIN(TestCommandsDialogs)
#include "tst_commands_dialogs.moc"
