// TMemo as assistive technologies reach it through QAccessible: what it is, its name, the
// text by ranges and by character, word, line and paragraph, caret and selection, edits
// (honouring read-only and the typing limit), and the geometry of characters.

#include "platform/text/edit/QtMetrics.h"
#include "platform/text/edit/TMemo.h"

#include <QAccessible>
#include <cmath>
#include <QTest>
#include <QWidget>

using namespace dz;

namespace {

// A memo in a titled window, shown at a fixed size with a fixed font.
struct Shown {
    QWidget Window;
    TMemo* Memo;
    QAccessibleInterface* Iface;
    QAccessibleTextInterface* Text;
    QAccessibleEditableTextInterface* Edit;

    explicit Shown(const QString& text, bool wrap = false, QSize size = QSize(400, 300)) {
        Window.setWindowTitle("notes.txt");
        Memo = new TMemo(&Window);
        QFont font("DejaVu Sans Mono");
        font.setPixelSize(12);
        Memo->SetFont(font);
        Memo->SetWordWrap(wrap);
        Memo->resize(size);
        Window.resize(size);
        Memo->SetText(text.toStdU16String());
        Window.show();
        QCoreApplication::processEvents();
        Iface = QAccessible::queryAccessibleInterface(Memo);
        Text = Iface ? Iface->textInterface() : nullptr;
        Edit = Iface ? Iface->editableTextInterface() : nullptr;
    }
    QString All() const { return QString::fromStdU16String(Memo->Text()); }
};

struct Segment {
    QString Text;
    int Start, End;
};

Segment At(QAccessibleTextInterface* t, int offset, QAccessible::TextBoundaryType b, int how) {
    Segment s;
    if (how < 0)
        s.Text = t->textBeforeOffset(offset, b, &s.Start, &s.End);
    else if (how > 0)
        s.Text = t->textAfterOffset(offset, b, &s.Start, &s.End);
    else
        s.Text = t->textAtOffset(offset, b, &s.Start, &s.End);
    return s;
}

} // namespace

class TestA11yMemo : public QObject {
    Q_OBJECT
private slots:
    void identityStateAndName();
    void textRanges();
    void boundaries_data();
    void boundaries();
    void wrappedLinesAreDisplayLines();
    void caretAndSelection();
    void editsAreUserEdits();
    void editsRefusedOrLimited();
    void characterGeometry();
};

void TestA11yMemo::identityStateAndName() {
    Shown s("abc");
    QVERIFY(s.Iface && s.Text && s.Edit);
    QCOMPARE(s.Iface->role(), QAccessible::EditableText);
    QCOMPARE(s.Iface->childCount(), 0); // no anonymous viewport or scroll bar parts
    QAccessible::State st = s.Iface->state();
    QVERIFY(st.multiLine);
    QVERIFY(st.editable);
    QVERIFY(!st.readOnly);
    QVERIFY(st.focusable);
    // Named after the window that holds it, following its caption.
    QCOMPARE(s.Iface->text(QAccessible::Name), QString("notes.txt"));
    s.Window.setWindowTitle("other.txt");
    QCOMPARE(s.Iface->text(QAccessible::Name), QString("other.txt"));
    s.Memo->setAccessibleName("Document");
    QCOMPARE(s.Iface->text(QAccessible::Name), QString("Document"));
    // The whole text never travels as the value.
    QVERIFY(s.Iface->text(QAccessible::Value).isEmpty());

    s.Memo->SetReadOnly(true);
    st = s.Iface->state();
    QVERIFY(st.readOnly);
    QVERIFY(!st.editable);
}

void TestA11yMemo::textRanges() {
    Shown s("ab\r\ncd");
    QAccessibleTextInterface* t = s.Text;
    QCOMPARE(t->characterCount(), 6);
    QCOMPARE(t->text(0, -1), QString("ab\r\ncd"));
    QCOMPARE(t->text(1, 4), QString("b\r\n"));
    QCOMPARE(t->text(4, 100), QString("cd"));
    QCOMPARE(t->text(5, 2), QString());
    QCOMPARE(t->text(-3, 1), QString("a"));
    // The text changes under it: always read live.
    s.Memo->SetText(u"xyz");
    QCOMPARE(t->characterCount(), 3);
    QCOMPARE(t->text(0, -1), QString("xyz"));
}

void TestA11yMemo::boundaries_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("how"); // -1 before, 0 at, 1 after
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    const QString words = "hello, big  world\r\n  next";
    // h0 ... o4 ,5 ' '6 b7 i8 g9 ' '10 ' '11 w12 ... d16 \r17 \n18 ' '19 ' '20 n21 ... t24
    const int C = QAccessible::CharBoundary, W = QAccessible::WordBoundary,
              L = QAccessible::LineBoundary, P = QAccessible::ParagraphBoundary,
              S = QAccessible::SentenceBoundary, N = QAccessible::NoBoundary;
    QTest::newRow("char") << words << C << 0 << 1 << "e" << 1 << 2;
    QTest::newRow("char: a line end is one") << words << C << 0 << 17 << "\r\n" << 17 << 19;
    QTest::newRow("char: between CR and LF") << words << C << 0 << 18 << "\r\n" << 17 << 19;
    QTest::newRow("char at the end") << words << C << 0 << 25 << "" << 25 << 25;
    QTest::newRow("char: surrogate pair is one")
        << QString("a") + QChar(0xD83D) + QChar(0xDE00) + "b" << C << 0 << 2
        << QString(QChar(0xD83D)) + QChar(0xDE00) << 1 << 3;
    QTest::newRow("char before") << words << C << -1 << 19 << "\r\n" << 17 << 19;
    QTest::newRow("char after") << words << C << 1 << 0 << "e" << 1 << 2;
    QTest::newRow("word with its blanks") << words << W << 0 << 8 << "big  " << 7 << 12;
    QTest::newRow("word: in the blanks") << words << W << 0 << 11 << "big  " << 7 << 12;
    QTest::newRow("word: punctuation") << words << W << 0 << 5 << ", " << 5 << 7;
    QTest::newRow("word: line end with next indent") << words << W << 0 << 18 << "\r\n  "
                                                     << 17 << 21;
    QTest::newRow("word at the end: the last") << words << W << 0 << 25 << "next" << 21 << 25;
    QTest::newRow("word before") << words << W << -1 << 13 << "big  " << 7 << 12;
    QTest::newRow("word after") << words << W << 1 << 0 << ", " << 5 << 7;
    QTest::newRow("word before the first") << words << W << -1 << 2 << "" << 0 << 0;
    QTest::newRow("word after the last") << words << W << 1 << 22 << "" << 25 << 25;
    QTest::newRow("line with its line end") << words << L << 0 << 3 << "hello, big  world\r\n"
                                            << 0 << 19;
    QTest::newRow("line: offset on its LF") << words << L << 0 << 18
                                            << "hello, big  world\r\n" << 0 << 19;
    QTest::newRow("line after") << words << L << 1 << 3 << "  next" << 19 << 25;
    QTest::newRow("line before") << words << L << -1 << 20 << "hello, big  world\r\n" << 0 << 19;
    QTest::newRow("line at the end") << words << L << 0 << 25 << "  next" << 19 << 25;
    QTest::newRow("empty last line") << QString("ab\r\n") << L << 0 << 4 << "" << 4 << 4;
    QTest::newRow("paragraph") << words << P << 0 << 22 << "  next" << 19 << 25;
    QTest::newRow("sentence") << QString("One two. Three four.") << S << 0 << 11 << "Three four."
                              << 9 << 20;
    QTest::newRow("sentence before") << QString("One two. Three four.") << S << -1 << 11
                                     << "One two. " << 0 << 9;
    QTest::newRow("no boundary: all") << words << N << 0 << 3 << words << 0 << 25;
    QTest::newRow("-1 is the end") << words << W << 0 << -1 << "next" << 21 << 25;
    QTest::newRow("beyond the end") << words << C << 0 << 26 << "" << -1 << -1;
    QTest::newRow("empty text") << QString() << W << 0 << 0 << "" << 0 << 0;
}

void TestA11yMemo::boundaries() {
    QFETCH(QString, text);
    QFETCH(int, boundary);
    QFETCH(int, how);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    QFETCH(int, start);
    QFETCH(int, end);
    Shown s(text);
    const Segment seg = At(s.Text, offset, QAccessible::TextBoundaryType(boundary), how);
    QCOMPARE(seg.Text, expected);
    QCOMPARE(seg.Start, start);
    QCOMPARE(seg.End, end);
}

void TestA11yMemo::wrappedLinesAreDisplayLines() {
    // What a reader speaks line by line is what the screen shows.
    const QString first = QString("word ").repeated(30).trimmed();
    Shown s(first + "\r\nnext", true, QSize(200, 200));
    QVERIFY(s.Memo->LineCount() >= 4);
    int offset = 0, lines = 0;
    QString joined;
    while (offset < s.Text->characterCount()) {
        int a = 0, b = 0;
        const QString line = s.Text->textAtOffset(offset, QAccessible::LineBoundary, &a, &b);
        QCOMPARE(a, offset);
        QCOMPARE(a, s.Memo->LineIndex(lines));
        QVERIFY(b > a);
        joined += line;
        offset = b;
        ++lines;
    }
    QCOMPARE(lines, s.Memo->LineCount());
    QCOMPARE(joined, s.All());
    // The paragraph is the hard line.
    int a = 0, b = 0;
    QCOMPARE(s.Text->textAtOffset(10, QAccessible::ParagraphBoundary, &a, &b), first + "\r\n");
}

void TestA11yMemo::caretAndSelection() {
    Shown s("abc\r\ndef");
    QAccessibleTextInterface* t = s.Text;
    int a = 0, b = 0;
    QCOMPARE(t->selectionCount(), 0);
    t->selection(0, &a, &b);
    QCOMPARE(a, -1);

    // Set from outside: the control shows it; the caret is at the end that moved last.
    t->setSelection(0, 6, 2);
    QCOMPARE(s.Memo->SelStart(), 2);
    QCOMPARE(s.Memo->SelLength(), 4);
    QCOMPARE(t->cursorPosition(), 2);
    QCOMPARE(t->selectionCount(), 1);
    t->selection(0, &a, &b);
    QCOMPARE(a, 2);
    QCOMPARE(b, 6);

    // Read back what the user selected.
    s.Memo->SetSel(1, -1);
    t->selection(0, &a, &b);
    QCOMPARE(a, 1);
    QCOMPARE(b, 8);
    QCOMPARE(t->cursorPosition(), 8);

    t->removeSelection(0);
    QCOMPARE(t->selectionCount(), 0);
    QCOMPARE(s.Memo->SelStart(), 8);

    t->setCursorPosition(4); // between CR and LF: before the pair
    QCOMPARE(t->cursorPosition(), 3);
    t->setCursorPosition(-1);
    QCOMPARE(t->cursorPosition(), 8);
    t->setCursorPosition(99); // out of range: ignored
    QCOMPARE(t->cursorPosition(), 8);
    t->addSelection(0, 3);
    QCOMPARE(s.Memo->SelLength(), 3);
}

void TestA11yMemo::editsAreUserEdits() {
    Shown s("hello world");
    QAccessibleEditableTextInterface* e = s.Edit;
    s.Memo->SetModified(false);
    e->insertText(5, ",\nnew");
    QCOMPARE(s.All(), QString("hello,\r\nnew world"));
    QVERIFY(s.Memo->Modified());
    e->deleteText(0, 1);
    QCOMPARE(s.All(), QString("ello,\r\nnew world"));
    e->replaceText(11, 16, "there");
    QCOMPARE(s.All(), QString("ello,\r\nnew there"));
    // Undo takes the last edit back, as after typing.
    QVERIFY(s.Memo->CanUndo());
    s.Memo->Undo();
    QCOMPARE(s.All(), QString("ello,\r\nnew world"));
    // The whole text, as the bus's SetTextContents does it; lone CRs become line ends too.
    e->replaceText(0, s.Text->characterCount(), "one\rtwo\r\nthree");
    QCOMPARE(s.All(), QString("one\r\ntwo\r\nthree"));
    s.Iface->setText(QAccessible::Value, "v");
    QCOMPARE(s.All(), QString("v"));
    e->insertText(-1, "!");
    QCOMPARE(s.All(), QString("v!"));
}

void TestA11yMemo::editsRefusedOrLimited() {
    Shown s("ab\r\ncd");
    QAccessibleEditableTextInterface* e = s.Edit;
    s.Memo->SetReadOnly(true);
    s.Memo->SetModified(false);
    e->insertText(0, "x");
    e->deleteText(0, 2);
    e->replaceText(0, 6, "gone");
    s.Iface->setText(QAccessible::Value, "gone");
    QCOMPARE(s.All(), QString("ab\r\ncd"));
    QVERIFY(!s.Memo->Modified());

    s.Memo->SetReadOnly(false);
    e->insertText(3, "x"); // between CR and LF: the pair stays whole
    QCOMPARE(s.All(), QString("abx\r\ncd"));
    e->insertText(9, "x"); // beyond the end: ignored
    QCOMPARE(s.All(), QString("abx\r\ncd"));

    // The typing limit holds as for a paste, never splitting a line end.
    s.Memo->SetMaxLength(10);
    e->insertText(7, "12\n45");
    QCOMPARE(s.All(), QString("abx\r\ncd12"));
    e->replaceText(0, 3, "AB"); // shrinking is always fine
    QCOMPARE(s.All(), QString("AB\r\ncd12"));
}

void TestA11yMemo::characterGeometry() {
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString("line %1\tend").arg(i);
    Shown s(lines.join("\r\n"));
    QAccessibleTextInterface* t = s.Text;
    const QRect view(s.Memo->viewport()->mapToGlobal(QPoint(0, 0)), s.Memo->viewport()->size());
    // Each character of the first lines: inside the view, left to right along a line, and
    // found again at its own centre.
    int previousRight = -1;
    for (int offset = 0; offset <= 10; ++offset) { // "line 0\tend" and its CR
        const QRect r = t->characterRect(offset);
        QVERIFY2(view.contains(r.center()), qPrintable(QString::number(offset)));
        QCOMPARE(t->offsetAtPoint(r.center() - QPoint(r.width() / 4, 0)), offset);
        if (offset > 0 && offset < 10)
            QCOMPARE(r.left(), previousRight + 1);
        previousRight = r.right();
    }
    // The next line sits one line lower.
    const int second = s.Memo->LineIndex(1);
    QCOMPARE(t->characterRect(second).top(), t->characterRect(0).top() + t->characterRect(0).height());
    // The caret's rectangle is where the control draws its caret.
    s.Memo->SetSelStart(3);
    const QRect caret = static_cast<QWidget*>(s.Memo)->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QCOMPARE(t->characterRect(3).topLeft(), s.Memo->mapToGlobal(caret.topLeft()));
    // Far below the view: no place on the screen, until scrolled there.
    const int late = s.Memo->LineIndex(150);
    QCOMPARE(t->characterRect(late), QRect());
    t->scrollToSubstring(late, late + 4);
    QVERIFY(view.contains(t->characterRect(late).center()));
    QCOMPARE(t->cursorPosition(), 3); // scrolling leaves the caret alone
    QCOMPARE(t->offsetAtPoint(view.topLeft() - QPoint(5, 5)), -1);

    // Far along a long line the extents, the caret and hit-testing agree, and a thousand
    // characters measure a thousand advances: no sums in floating point drifting apart.
    Shown far(QString(160000, 'a'));
    far.Memo->SetSelStart(150000);
    const QRect farCaret =
        static_cast<QWidget*>(far.Memo)->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QRect at = far.Text->characterRect(150000);
    QCOMPARE(at.topLeft(), far.Memo->mapToGlobal(farCaret.topLeft()));
    QCOMPARE(far.Text->offsetAtPoint(at.center() - QPoint(at.width() / 4, 0)), 150000);
    const QRect before = far.Text->characterRect(149000);
    QVERIFY(!before.isNull());
    const double thousand = 1000.0 * QtMetrics::For(far.Memo->Font())->AdvanceFixed(u'a') /
                            TextMetrics::Unit;
    QVERIFY2(std::abs(at.left() - before.left() - thousand) <= 1,
             qPrintable(QString("%1 %2").arg(at.left() - before.left()).arg(thousand)));
}

QTEST_MAIN(TestA11yMemo)
#include "tst_a11y_memo.moc"
