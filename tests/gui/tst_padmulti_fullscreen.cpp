// The full-screen view of padmulti: what F11 copies in, what Esc carries back (and whether
// the document then counts as modified), the other ways out (F11 again, the window's close),
// where the text goes when other documents come and go meanwhile, and the main menu's
// shortcuts while the view is in front.

#include "tests/support/ScriptedDialogs.h"
#include "PadmultiFixture.h"

#include "padmulti/Unit5.h"
#include "platform/app/Dialogs.h"
#include "platform/text/edit/TMemo.h"
#include "shared/MenuItem.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

std::u16string U16(const QString& text) { return text.toStdU16String(); }

// A frame with its first document holding text (not modified, word wrap off, its own font
// and colours), and the view.
struct Scene {
    PresetsSandbox Sandbox;
    dz::ScriptedDialogs Dialogs;
    std::unique_ptr<TForm1> Frame = StartFrame();
    TForm5 View;
    TForm4* Document = Frame->ActiveDocument();

    explicit Scene(const std::u16string& text) {
        dz::TMemo& memo = *Document->Memo1;
        memo.SetWordWrap(false);
        memo.SetText(text);
        memo.SetModified(false);
        QFont font(QStringLiteral("DejaVu Sans Mono"), 14);
        font.setItalic(true);
        memo.SetFont(font);
        memo.SetFontColor(0x008000);
        memo.SetColor(0x00FFFF);
    }
    dz::TMemo& Memo() const { return *Document->Memo1; }
    void Escape() { QTest::keyClick(View.Memo1, Qt::Key_Escape); }
};

} // namespace

class PadmultiFullscreenTest : public QObject {
    Q_OBJECT
private slots:
    void EscCarriesTheTextBackAndAChangeMarksTheDocument_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("editStart"); // -1: no edit in the view
        QTest::addColumn<int>("editEnd");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const QString longLine(200000, QLatin1Char('w'));
        QTest::newRow("unchanged, no final line end") << "one\r\ntwo" << -1 << 0 << "" << "one\r\ntwo";
        QTest::newRow("unchanged 200,000-character line") << longLine << -1 << 0 << "" << longLine;
        QTest::newRow("typed in a 200,000-character line")
            << longLine << 100000 << 100000 << "X" << longLine.left(100000) + "X" + longLine.mid(100000);
        QTest::newRow("line end added at the end") << "a\r\nb" << 4 << 4 << "\r\n" << "a\r\nb\r\n";
        QTest::newRow("line end removed") << "a\r\n\r\nb" << 3 << 5 << "" << "a\r\nb";
        QTest::newRow("all deleted") << "abc" << 0 << 3 << "" << "";
        // The two texts agree up to the middle of a surrogate pair: the pair is replaced whole.
        QTest::newRow("one emoji for another") << QString::fromUtf8("x\U0001F600y") << 1 << 3
                                               << QString::fromUtf8("\U0001F601") << QString::fromUtf8("x\U0001F601y");
        QTest::newRow("same text typed over itself") << "same" << 0 << 4 << "same" << "same";
    }
    void EscCarriesTheTextBackAndAChangeMarksTheDocument() {
        QFETCH(QString, text);
        QFETCH(int, editStart);
        QFETCH(int, editEnd);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Scene scene(U16(text));
        scene.Frame->Fullscreen1->Click();

        dz::TMemo& view = *scene.View.Memo1;
        QVERIFY(scene.View.isVisible());
        QCOMPARE(view.Text(), U16(text));
        QVERIFY(view.WordWrap());
        QCOMPARE(view.Font(), scene.Memo().Font());
        QCOMPARE(view.FontColor(), 0x008000);
        QCOMPARE(view.Color(), 0x00FFFF);
        if (editStart >= 0) {
            view.SetSel(editStart, editEnd);
            view.ReplaceSel(U16(typed), true);
        }
        scene.Escape();

        QVERIFY(!scene.View.isVisible());
        QCOMPARE(QString::fromStdU16String(scene.Memo().Text()), expected);
        const bool changed = expected != text;
        QCOMPARE(scene.Memo().Modified(), changed);
        QVERIFY(!scene.Memo().WordWrap());
        QCOMPARE(scene.Memo().FontColor(), 0x008000);
        QCOMPARE(scene.Memo().Color(), 0x00FFFF);
        QVERIFY(scene.Memo().Font().italic());

        // What was typed in the view is not dropped silently: closing asks the save question.
        scene.Dialogs.ConfirmAnswers.push_back(dz::TModalResult::mrCancel);
        QCOMPARE(scene.Document->close(), !changed);
        QCOMPARE(scene.Dialogs.Asked.size(), size_t(changed ? 1 : 0));
    }

    void EscCarriesTheViewsTextAfterEditsOnEitherSide() {
        // Typed in the view, and the document changed behind it (by a menu command, say):
        // the document ends with exactly the view's text.
        Scene scene(u"abc");
        scene.Frame->Fullscreen1->Click();
        QTest::keyClicks(scene.View.Memo1, "Z");
        scene.Memo().SetSel(1, 2);
        scene.Memo().ReplaceSel(u"X", true);
        scene.Memo().SetModified(false);
        scene.Escape();
        QCOMPARE(scene.Memo().Text(), std::u16string(u"Zabc"));
        QVERIFY(scene.Memo().Modified());
    }

    void TheViewCoversThePrimaryScreenOnTopAndKeepsItsWrap() {
        Scene scene(u"text");
        scene.Frame->Fullscreen1->Click();
        QVERIFY(scene.View.isFullScreen());
        QVERIFY(scene.View.windowFlags() & Qt::WindowStaysOnTopHint);
        QTRY_COMPARE(scene.View.geometry(), QGuiApplication::primaryScreen()->geometry());
        QCOMPARE(scene.View.windowTitle(), QString("Form5"));
        QVERIFY(scene.View.Memo1->WordWrap());
    }

    void EveryWayOutCarriesTheTextBack_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("F11 again") << "F11";
        QTest::newRow("the window's close (Alt+F4)") << "close";
    }
    void EveryWayOutCarriesTheTextBack() {
        QFETCH(QString, way);
        Scene scene(u"original");
        scene.Frame->Fullscreen1->Click();
        dz::TMemo& view = *scene.View.Memo1;
        QTest::keyClicks(&view, "typed ");
        if (way == "Esc")
            scene.Escape();
        else if (way == "F11")
            QTest::keyClick(&view, Qt::Key_F11);
        else
            QVERIFY(scene.View.close());
        QVERIFY(!scene.View.isVisible());
        QCOMPARE(scene.Memo().Text(), std::u16string(u"typed original"));
        QVERIFY(scene.Memo().Modified());
        QVERIFY(scene.Dialogs.Asked.empty());
        // The next opening copies the document anew.
        scene.Frame->Fullscreen1->Click();
        QVERIFY(scene.View.isVisible());
        QCOMPARE(view.Text(), std::u16string(u"typed original"));
        scene.Escape();
        scene.Memo().SetModified(false);
    }

    void MenuShortcutsActOnTheDocumentsBehindTheView() {
        Scene scene(u"first");
        scene.Frame->Fullscreen1->Click();
        dz::TMemo& view = *scene.View.Memo1;
        view.SetSel(0, -1);
        // Ctrl+A and Ctrl+N reach the frame, not the view's text area.
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(scene.Memo().SelLength(), 5);
        view.SetSel(5, 5);
        QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(scene.Frame->Documents().size(), 2);
        TForm4* fresh = scene.Frame->ActiveDocument();
        QVERIFY(fresh != scene.Document);
        QVERIFY(scene.View.isVisible());
        QCOMPARE(view.Text(), std::u16string(u"first")); // the typed keys went nowhere else
        QTest::keyClicks(&view, "!");

        // Esc carries into the document the view was opened from, not into the one active
        // now, and brings it to the front.
        scene.Escape();
        QCOMPARE(scene.Memo().Text(), std::u16string(u"first!"));
        QCOMPARE(fresh->Memo1->Text(), std::u16string());
        QVERIFY(!fresh->Memo1->Modified());
        QCOMPARE(scene.Frame->ActiveDocument(), scene.Document);
        scene.Memo().SetModified(false);
    }

    void TheDocumentClosedMeanwhile_data() {
        QTest::addColumn<bool>("typed");
        QTest::newRow("edits in the view: a new document") << true;
        QTest::newRow("nothing typed: nothing to carry") << false;
    }
    void TheDocumentClosedMeanwhile() {
        QFETCH(bool, typed);
        Scene scene(u"text");
        scene.Frame->Fullscreen1->Click();
        dz::TMemo& view = *scene.View.Memo1;
        if (typed)
            QTest::keyClicks(&view, "more ");
        QVERIFY(scene.Document->close());
        QTRY_VERIFY(scene.Frame->Documents().isEmpty());
        scene.Escape();
        QVERIFY(!scene.View.isVisible());
        if (typed) {
            QCOMPARE(scene.Frame->Documents().size(), 1);
            TForm4* fresh = scene.Frame->ActiveDocument();
            QCOMPARE(fresh->Caption(), QString("untitled"));
            QCOMPARE(fresh->Memo1->Text(), std::u16string(u"more text"));
            QVERIFY(fresh->Memo1->Modified());
            QCOMPARE(fresh->Memo1->FontColor(), 0x008000);
            fresh->Memo1->SetModified(false);
        } else {
            QVERIFY(scene.Frame->Documents().isEmpty());
            // With none open, Fullscreen does nothing.
            scene.Frame->Fullscreen1Click();
            QVERIFY(!scene.View.isVisible());
        }
        QVERIFY(scene.Dialogs.Asked.empty());
    }

    void ClosingTheFrameCarriesTheViewBackFirst() {
        // The save question then covers what was typed in the view.
        Scene scene(u"text");
        scene.Frame->Fullscreen1->Click();
        QTest::keyClicks(scene.View.Memo1, "more ");
        scene.Dialogs.ConfirmAnswers.push_back(dz::TModalResult::mrCancel);
        QVERIFY(!scene.Frame->close());
        QVERIFY(!scene.View.isVisible());
        QCOMPARE(scene.Memo().Text(), std::u16string(u"more text"));
        QCOMPARE(scene.Dialogs.Asked.size(), size_t(1));
        scene.Memo().SetModified(false);
    }
};

DADODEZ_GUI_TEST_MAIN(PadmultiFullscreenTest)
#include "tst_padmulti_fullscreen.moc"
