// How the frame's windows behave together: switching documents by key, the document that
// becomes active when another closes, and the go-to dialog's place above the frame.

#include "tests/support/ScriptedDialogs.h"
#include "PadmultiFixture.h"

#include "platform/app/Dialogs.h"
#include "platform/text/edit/TMemo.h"
#include "shared/Unit2.h"
#include "shared/Unit3.h"

#include <QMdiArea>
#include <QWindow>

class PadmultiWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void CtrlF6AndCtrlTabGoToTheNextDocument_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+F6") << int(Qt::Key_F6);
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab);
    }
    void CtrlF6AndCtrlTabGoToTheNextDocument() {
        QFETCH(int, key);
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        TForm4* first = frame->ActiveDocument();
        frame->Create1Click();
        TForm4* second = frame->ActiveDocument();
        QVERIFY(second != first);
        QTest::keyClick(second->Memo1, Qt::Key(key), Qt::ControlModifier);
        QTRY_COMPARE(frame->ActiveDocument(), first);
        QTest::keyClick(first->Memo1, Qt::Key(key), Qt::ControlModifier);
        QTRY_COMPARE(frame->ActiveDocument(), second);
        // The key moved between documents and typed nothing.
        QVERIFY(first->Memo1->Text().empty() && second->Memo1->Text().empty());
    }

    void AfterACloseTheDocumentActiveBeforeItIsActiveAgain_data() {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("maximised") << true;
        QTest::newRow("normal") << false;
    }
    void AfterACloseTheDocumentActiveBeforeItIsActiveAgain() {
        QFETCH(bool, maximised);
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        TForm4* first = frame->ActiveDocument();
        if (!maximised)
            first->showNormal();
        frame->Create1Click();
        TForm4* second = frame->ActiveDocument();
        frame->Create1Click();
        TForm4* third = frame->ActiveDocument();
        frame->Create1Click();
        TForm4* fourth = frame->ActiveDocument();
        // Used in the order third, first, fourth: closing fourth goes back to first, then
        // closing first goes back to third.
        for (TForm4* document : {third, first, fourth})
            frame->ClientArea->setActiveSubWindow(document);
        QVERIFY(fourth->close());
        QTRY_COMPARE(frame->ActiveDocument(), first);
        QCOMPARE(frame->ClientArea->activeSubWindow(), first);
        QVERIFY(first->close());
        QTRY_COMPARE(frame->ClientArea->activeSubWindow(), third);
        QVERIFY(second->isVisible());
    }

    // The modeless boxes created on their own, as the program creates them, stay in front of
    // the frame: Go to and the About box.
    void GoToAndAboutStayAboveTheFrame() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        dz::TGoto_dialog gotoDialog;
        dz::TForm3 about;
        frame->Goto1Click();
        frame->About1Click();
        for (QWidget* box : {static_cast<QWidget*>(&gotoDialog), static_cast<QWidget*>(&about)}) {
            QVERIFY(box->isVisible());
            QVERIFY(box->windowHandle());
            QCOMPARE(box->windowHandle()->transientParent(), frame->windowHandle());
            box->hide();
        }
    }
};

DADODEZ_GUI_TEST_MAIN(PadmultiWindowsTest)
#include "tst_padmulti_windows.moc"
