// What Linux users expect of both text areas (the plain TMemo and the rich TRichEdit): Redo on
// Ctrl+Y and Ctrl+Shift+Z, a double click selecting a word and a triple click a line, the
// wheel with Ctrl changing nothing, and the X11 primary selection (offered when text is
// selected, pasted by the middle button, refused when read-only, cut to the typing limit).
// The primary selection exists only under X11: offscreen those cases are skipped, and
// e2e.test_text_area_x11 runs this program under Xvfb, where none may be skipped.

#include "platform/text/edit/TMemo.h"
#include "platform/text/rich/TRichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <functional>
#include <memory>

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// One of the two areas behind the calls the cases need.
struct Area {
    std::unique_ptr<QAbstractScrollArea> Widget;
    dz::TCustomMemo* Memo = nullptr;
    std::function<void(int)> SetMaxLength;
    std::function<QFont()> Font;
    // A point on the left edge of the character at a text position, in viewport coordinates.
    std::function<QPoint(int)> PointOf;

    QWidget* Viewport() const { return Widget->viewport(); }
    QString Text() const { return Q(Memo->Text()); }
};

Area MakeArea(const QString& kind) {
    Area area;
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(14);
    if (kind == "plain") {
        auto* memo = new dz::TMemo;
        memo->SetFont(font);
        memo->SetWordWrap(false);
        area.Widget.reset(memo);
        area.Memo = memo;
        area.SetMaxLength = [memo](int n) { memo->SetMaxLength(n); };
        area.Font = [memo] { return memo->Font(); };
        area.PointOf = [memo](int pos) {
            const QRect r = memo->CharacterRect(pos);
            return QPoint(r.left() + 1, r.center().y());
        };
    } else {
        auto* rich = new dz::TRichEdit;
        rich->SetFont(font);
        area.Widget.reset(rich);
        area.Memo = rich;
        area.SetMaxLength = [rich](int n) { rich->SetMaxLength(n); };
        area.Font = [rich] { return rich->Font(); };
        area.PointOf = [rich](int pos) {
            QTextCursor cursor(rich->document());
            cursor.setPosition(rich->ToDocument(pos));
            const QRect r = rich->cursorRect(cursor);
            return QPoint(r.left() + 1, r.center().y());
        };
    }
    area.Widget->resize(400, 200);
    area.Widget->show();
    area.Widget->activateWindow();
    area.Widget->setFocus();
    if (!QTest::qWaitForWindowExposed(area.Widget.get()))
        qWarning("the text area was not shown");
    return area;
}

void AddAreas() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain") << QString("plain");
    QTest::newRow("rich") << QString("rich");
}

enum Scenario { Typing, Paste, ReplaceDropsRedo, NewEditDropsRedo, ReadOnlyRefuses };

QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

} // namespace

class TextAreaDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void RedoAfterUndo_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("afterUndo");
        QTest::addColumn<QString>("afterRedo");
        for (const char* kind : {"plain", "rich"}) {
            const auto row = [kind](const char* name) -> QTestData& { return QTest::addRow("%s: %s", kind, name); };
            row("typing") << QString(kind) << int(Typing) << QString("12345") << QString("12abc345");
            row("paste") << QString(kind) << int(Paste) << QString("12345") << QString("12XY45");
            // A replace empties the history: what was undone before it is not brought back
            // into a text that has changed under it.
            row("replace drops redo") << QString(kind) << int(ReplaceDropsRedo) << QString("12R345") << QString("12R345");
            row("new edit drops redo") << QString(kind) << int(NewEditDropsRedo) << QString("12x345") << QString("12x345");
            row("read-only refuses") << QString(kind) << int(ReadOnlyRefuses) << QString("12345") << QString("12345");
        }
    }
    void RedoAfterUndo() {
        QFETCH(QString, kind);
        QFETCH(int, scenario);
        QFETCH(QString, afterUndo);
        QFETCH(QString, afterRedo);
        Area area = MakeArea(kind);
        QWidget* w = area.Widget.get();
        area.Memo->SetText(u"12345");
        area.Memo->SetSel(2, 2);
        if (scenario == Paste) {
            area.Memo->SetSel(2, 3);
            Clipboard()->setText("XY");
            QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(w, "abc");
        }
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        if (scenario == ReplaceDropsRedo)
            area.Memo->ReplaceSel(u"R", false);
        if (scenario == NewEditDropsRedo)
            QTest::keyClicks(w, "x");
        if (scenario == ReadOnlyRefuses)
            area.Memo->SetReadOnly(true);
        QCOMPARE(area.Text(), afterUndo);
        area.Memo->SetModified(false);

        QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(area.Text(), afterRedo);
        QCOMPARE(area.Memo->Modified(), afterRedo != afterUndo);
        if (afterRedo == afterUndo)
            return;
        // The caret after the text put back; the other key undoes and redoes the same.
        QCOMPARE(area.Memo->SelLength(), 0);
        QCOMPARE(area.Memo->SelStart(), 2 + (scenario == Paste ? 2 : 3));
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area.Text(), afterUndo);
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(area.Text(), afterRedo);
        // Nothing more to redo.
        QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(area.Text(), afterRedo);
    }

    void DoubleClickSelectsAWordTripleClickALine_data() { AddAreas(); }
    void DoubleClickSelectsAWordTripleClickALine() {
        QFETCH(QString, kind);
        Area area = MakeArea(kind);
        area.Memo->SetText(u"one two\r\nthree");
        const QPoint inTwo = area.PointOf(5);
        QTest::mouseDClick(area.Viewport(), Qt::LeftButton, {}, inTwo);
        QCOMPARE(Q(area.Memo->SelText()), QString("two"));
        QTest::mouseClick(area.Viewport(), Qt::LeftButton, {}, inTwo);
        QCOMPARE(Q(area.Memo->SelText()), QString("one two\r\n"));
        // A click later is a click again: the caret, nothing selected.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(area.Viewport(), Qt::LeftButton, {}, inTwo);
        QCOMPARE(area.Memo->SelLength(), 0);
        QCOMPARE(area.Memo->SelStart(), 5);
    }

    void CtrlWheelChangesNothing_data() { AddAreas(); }
    void CtrlWheelChangesNothing() {
        QFETCH(QString, kind);
        Area area = MakeArea(kind);
        area.Memo->SetText(QString("line\r\n").repeated(200).toStdU16String());
        QScrollBar* bar = area.Widget->verticalScrollBar();
        const QFont font = area.Font();
        const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
            const QPointF at(50, 50);
            QWheelEvent event(at, area.Viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(area.Viewport(), &event);
        };
        wheel(Qt::ControlModifier);
        QCOMPARE(area.Font(), font);
        QCOMPARE(bar->value(), 0);
        // The same turn without Ctrl scrolls, so the event does arrive.
        wheel(Qt::NoModifier);
        QVERIFY(bar->value() > 0);
        QCOMPARE(area.Font(), font);
    }

    void PrimarySelectionAndMiddleClick_data() { AddAreas(); }
    void PrimarySelectionAndMiddleClick() {
        QFETCH(QString, kind);
        if (!Clipboard()->supportsSelection())
            QSKIP("no primary selection on this platform (X11 only)");
        Area area = MakeArea(kind);
        QWidget* w = area.Widget.get();
        area.Memo->SetText(u"one two three");

        // Selected by the keys: offered as the primary selection.
        area.Memo->SetSel(4, 4);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
        QTRY_COMPARE(Clipboard()->text(QClipboard::Selection), QString("two"));
        QVERIFY(Clipboard()->ownsSelection());

        // The middle button pastes it at the click, as one undo step.
        QTest::mouseClick(area.Viewport(), Qt::MiddleButton, {}, area.PointOf(0));
        QCOMPARE(area.Text(), QString("twoone two three"));
        QCOMPARE(area.Memo->SelStart(), 3);
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area.Text(), QString("one two three"));

        if (kind == "plain") {
            // Another program's selection stays when the program selects text only to change
            // it: Ctrl+Backspace's word, a replace's range.
            Clipboard()->setText("OTHER", QClipboard::Selection);
            area.Memo->SetSel(13, 13);
            QTest::keyClick(w, Qt::Key_Backspace, Qt::ControlModifier);
            QCOMPARE(area.Text(), QString("one two "));
            area.Memo->SetSel(0, 3);
            area.Memo->ReplaceSel(u"ONE", true);
            QCOMPARE(area.Text(), QString("ONE two "));
            QCoreApplication::processEvents();
            QCOMPARE(Clipboard()->text(QClipboard::Selection), QString("OTHER"));
            area.Memo->Undo();
            area.Memo->Undo();
            QCOMPARE(area.Text(), QString("one two three"));
        }

        // Another program's selection; read-only takes nothing.
        Clipboard()->setText("ABCDE", QClipboard::Selection);
        area.Memo->SetReadOnly(true);
        QTest::mouseClick(area.Viewport(), Qt::MiddleButton, {}, area.PointOf(3));
        QCOMPARE(area.Text(), QString("one two three"));
        area.Memo->SetReadOnly(false);

        // The typing limit holds as for a paste: of five characters two fit.
        area.SetMaxLength(15);
        QTest::mouseClick(area.Viewport(), Qt::MiddleButton, {}, area.PointOf(3));
        QCOMPARE(area.Text(), QString("oneAB two three"));
    }
};

QTEST_MAIN(TextAreaDesktopTest)
#include "tst_text_area_desktop.moc"
