// The plain edit control TMemo as the forms use it: typing, selection by keys and mouse,
// clipboard, undo, replace without undo, the typing limit, word wrap changes, read-only and
// capacity. Its line queries run with the rich text area's in tst_memo_contract.

#include "platform/base/Errors.h"
#include "platform/text/edit/TMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace dz;

namespace {

std::u16string U(const char* s) { return QString::fromUtf8(s).toStdU16String(); }
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// A shown memo of a fixed size with a fixed font, so wrapping is the same on every run.
struct Shown {
    TMemo Memo;
    explicit Shown(bool wrap = false, QSize size = QSize(400, 300)) {
        QFont font("DejaVu Sans Mono");
        font.setPixelSize(12);
        Memo.SetFont(font);
        Memo.SetWordWrap(wrap);
        Memo.resize(size);
        Memo.show();
        Memo.activateWindow();
        Memo.setFocus();
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestEditMemo : public QObject {
    Q_OBJECT
private slots:
    void keysOnWrappedLines();
    void typingEnterBackspaceAndModified();
    void positionsInsidePairsAreNeverSplit_data();
    void positionsInsidePairsAreNeverSplit();
    void arrowsStepOverWholeCharacters_data();
    void arrowsStepOverWholeCharacters();
    void selectionByKeysAndMouse();
    void clipboardRoundTrip();
    void undoGroupsWordsAndReplaceWithoutUndoEmptiesIt();
    void limitStopsTypingAndPastingButNotLoading();
    void wordWrapChangeKeepsTextAndModified();
    void readOnlyRefusesEdits();
    void capacityAndControlCharacters();
    void selectionHiddenWithoutFocus();
    void selectedTextInHighlightedTextColour_data();
    void selectedTextInHighlightedTextColour();
    void inputMethodComposesAndCommits();
    void inputMethodEditsAsQPlainTextEdit();
    void largeTextRewrapsInTheBackground();
    void widthChangeKeepsTheTextAtTheTop();
    void viewHoldsBeyondTheIntRangeOfPixels();
};

void TestEditMemo::keysOnWrappedLines() {
    // Home and End act on the display line the caret is shown on. After End the caret sits at
    // the end of its display line, the same position as the start of the next one.
    Shown shown(true, QSize(200, 300));
    TMemo& m = shown.Memo;
    m.SetText((QString("word ").repeated(30) + "\r\n" + QString("x").repeated(10)).toStdU16String());
    const int second = m.LineIndex(1), last = m.LineIndex(m.LineCount() - 1);
    QVERIFY(second > 7 && m.LineIndex(2) > second);
    auto shownRow = [&m] {
        const QRect caret = static_cast<QWidget&>(m).inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return (caret.center().y() - m.viewport()->y()) / caret.height();
    };
    m.SetSelStart(2);
    QTest::keyClick(&m, Qt::Key_End);
    QCOMPARE(m.SelStart(), second);
    QCOMPARE(shownRow(), 0);
    QTest::keyClick(&m, Qt::Key_Home);
    QCOMPARE(m.SelStart(), 0);
    QTest::keyClick(&m, Qt::Key_End);
    QTest::keyClick(&m, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(m.SelStart(), 0);
    QCOMPARE(m.SelLength(), second);
    // Up and Down keep the column (a fixed-pitch font), also across hard lines.
    m.SetSelStart(7);
    QTest::keyClick(&m, Qt::Key_Down);
    QCOMPARE(m.SelStart(), second + 7);
    QTest::keyClick(&m, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&m, Qt::Key_Home);
    QCOMPARE(m.SelStart(), last);
    m.SetSelStart(7);
    for (int i = 1; i < m.LineCount(); ++i)
        QTest::keyClick(&m, Qt::Key_Down);
    QCOMPARE(m.SelStart(), last + 7);
    for (int i = 1; i < m.LineCount(); ++i)
        QTest::keyClick(&m, Qt::Key_Up);
    QCOMPARE(m.SelStart(), 7);
}

void TestEditMemo::typingEnterBackspaceAndModified() {
    Shown shown;
    TMemo& m = shown.Memo;
    QSignalSpy changed(&m, &TMemo::Changed);
    QVERIFY(!m.Modified());
    QTest::keyClicks(&m, "ab");
    QTest::keyClick(&m, Qt::Key_Return);
    QTest::keyClicks(&m, "c");
    QTest::keyClick(&m, Qt::Key_Tab);
    QCOMPARE(Q(m.Text()), QString("ab\r\nc\t"));
    QVERIFY(m.Modified());
    QVERIFY(changed.count() >= 4);
    QCOMPARE(m.SelStart(), 6);
    // Backspace takes a line end away whole; Left steps over it whole.
    QTest::keyClick(&m, Qt::Key_Backspace);
    QTest::keyClick(&m, Qt::Key_Backspace);
    QCOMPARE(m.SelStart(), 4);
    QTest::keyClick(&m, Qt::Key_Left);
    QCOMPARE(m.SelStart(), 2);
    QTest::keyClick(&m, Qt::Key_Right);
    QCOMPARE(m.SelStart(), 4);
    QTest::keyClick(&m, Qt::Key_Backspace);
    QCOMPARE(Q(m.Text()), QString("ab"));
    QTest::keyClick(&m, Qt::Key_Home);
    QSignalSpy edited(&m, &TMemo::TextEdited);
    QTest::keyClick(&m, Qt::Key_Delete);
    QCOMPARE(Q(m.Text()), QString("b"));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0), (QVariantList{0, 1, 0}));
    // Typed text over a selection replaces it.
    m.SelectAll();
    QTest::keyClicks(&m, "xyz");
    QCOMPARE(Q(m.Text()), QString("xyz"));
}

void TestEditMemo::positionsInsidePairsAreNeverSplit_data() {
    // A position given by the program (SelStart, SetSel, an input method) may fall between CR
    // and LF or inside a surrogate pair; the caret goes before the pair, so no key leaves
    // half of one behind.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("key"); // 0: type "x"
    QTest::addColumn<QString>("after");
    const QString crlf = "ab\r\ncd";
    const QString pair = QString::fromUtf8("a\xF0\x9F\x98\x80" "b");
    QTest::newRow("Backspace in CR LF") << crlf << 3 << 3 << int(Qt::Key_Backspace) << "a\r\ncd";
    QTest::newRow("Delete in CR LF") << crlf << 3 << 3 << int(Qt::Key_Delete) << "abcd";
    QTest::newRow("Enter in CR LF") << crlf << 3 << 3 << int(Qt::Key_Return) << "ab\r\n\r\ncd";
    QTest::newRow("typing in CR LF") << crlf << 3 << 3 << 0 << "abx\r\ncd";
    QTest::newRow("selection ending in CR LF") << crlf << 0 << 3 << int(Qt::Key_Delete) << "\r\ncd";
    QTest::newRow("typing in a pair") << pair << 2 << 2 << 0 << "ax" + pair.mid(1);
    QTest::newRow("Backspace in a pair") << pair << 2 << 2 << int(Qt::Key_Backspace) << pair.mid(1);
    QTest::newRow("Delete in a pair") << pair << 2 << 2 << int(Qt::Key_Delete) << "ab";
    QTest::newRow("selection ending in a pair") << pair << 0 << 2 << int(Qt::Key_Delete) << pair.mid(1);
}

void TestEditMemo::positionsInsidePairsAreNeverSplit() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, key);
    QFETCH(QString, after);
    Shown shown;
    TMemo& m = shown.Memo;
    m.SetText(text.toStdU16String());
    if (start == end)
        m.SetSelStart(start);
    else
        m.SetSel(start, end);
    if (key)
        QTest::keyClick(&m, Qt::Key(key));
    else
        QTest::keyClicks(&m, "x");
    QCOMPARE(Q(m.Text()), after);
}

void TestEditMemo::arrowsStepOverWholeCharacters_data() {
    // Every press of Left or Right moves the caret on screen: a line end, a surrogate pair and
    // a letter with its combining mark are each one step.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    const QString accent = QString::fromUtf8("xe\xCC\x81y"); // e + combining acute
    const QString pair = QString::fromUtf8("a\xF0\x9F\x98\x80" "b");
    QTest::newRow("Right over CR LF") << QString("ab\r\ncd") << 2 << int(Qt::Key_Right) << 4;
    QTest::newRow("Left over CR LF") << QString("ab\r\ncd") << 4 << int(Qt::Key_Left) << 2;
    QTest::newRow("Right over a pair") << pair << 1 << int(Qt::Key_Right) << 3;
    QTest::newRow("Right over a mark") << accent << 1 << int(Qt::Key_Right) << 3;
    QTest::newRow("Left over a mark") << accent << 3 << int(Qt::Key_Left) << 1;
}

void TestEditMemo::arrowsStepOverWholeCharacters() {
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    Shown shown;
    TMemo& m = shown.Memo;
    m.SetText(text.toStdU16String());
    m.SetSelStart(from);
    QTest::keyClick(&m, Qt::Key(key));
    QCOMPARE(m.SelStart(), to);
    m.SetSelStart(from);
    QTest::keyClick(&m, Qt::Key(key), Qt::ShiftModifier);
    QCOMPARE(m.SelLength(), std::abs(to - from));
}

void TestEditMemo::selectionByKeysAndMouse() {
    Shown shown;
    TMemo& m = shown.Memo;
    m.SetText(U("first line\r\nsecond line\r\nthird"));
    QSignalSpy selection(&m, &TMemo::SelectionChanged);
    m.SetSelStart(6);
    QTest::keyClick(&m, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(Q(m.SelText()), QString("line"));
    QTest::keyClick(&m, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(m.SelStart(), 6);
    QCOMPARE(Q(m.SelText()), QString("line\r\nsecond lin")); // same x, one line down
    QTest::keyClick(&m, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Q(m.SelText()), QString("line\r\nsecond "));
    QVERIFY(selection.count() >= 3);
    // SetSelStart collapses; SetSelLength extends from it.
    m.SetSelStart(12);
    QCOMPARE(m.SelLength(), 0);
    m.SetSelLength(6);
    QCOMPARE(Q(m.SelText()), QString("second"));
    m.SetSel(25, -1);
    QCOMPARE(Q(m.SelText()), QString("third"));
    // Select All (Ctrl+A) leaves the view where it is, so the user keeps their place.
    std::u16string many;
    for (int i = 0; i < 300; ++i)
        many += u"line\r\n";
    m.SetText(many);
    m.SetSelStart(0);
    QTest::keyClick(&m, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m.SelLength(), static_cast<int>(many.size()));
    QCOMPARE(m.verticalScrollBar()->value(), 0);
    m.SetText(U("first line\r\nsecond line\r\nthird"));

    // Mouse: a click puts the caret, a drag selects, Shift+click extends, a double click
    // selects a word.
    QWidget* view = m.viewport();
    const int lineHeight = QFontMetrics(m.Font()).height();
    const QPoint lineTwo(3, lineHeight + lineHeight / 2);
    QTest::mouseClick(view, Qt::LeftButton, {}, lineTwo);
    QCOMPARE(m.SelStart(), 12);
    QCOMPARE(m.SelLength(), 0);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(3, lineHeight / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(300, lineHeight / 2), QPointF(300, lineHeight / 2),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, lineHeight / 2));
    QCOMPARE(Q(m.SelText()), QString("first line"));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, lineTwo);
    QCOMPARE(Q(m.SelText()), QString("first line\r\n"));
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(3, lineHeight * 2 + lineHeight / 2));
    QCOMPARE(Q(m.SelText()), QString("third"));
    // The geometry offered to input methods and assistive tools agrees with hit testing.
    for (int pos : {0, 4, 12, 20, 25, 29})
        QCOMPARE(m.PositionAt(m.CharacterRect(pos).center() - QPoint(1, 0)), pos);
}

void TestEditMemo::clipboardRoundTrip() {
    Shown shown;
    TMemo& m = shown.Memo;
    m.SetText(U("one\r\ntwo\r\nthree"));
    m.SetSel(0, 8);
    m.CopyToClipboard();
    m.SetSel(15, 15);
    m.PasteFromClipboard();
    QCOMPARE(Q(m.Text()), QString("one\r\ntwo\r\nthreeone\r\ntwo"));
    QVERIFY(m.Modified());
    // Line ends of any kind from other programs arrive as CR LF; Cut takes the text out.
    QApplication::clipboard()->setText("a\nb\rc\r\nd");
    m.SelectAll();
    m.PasteFromClipboard();
    QCOMPARE(Q(m.Text()), QString("a\r\nb\r\nc\r\nd"));
    m.SetSel(0, 3);
    m.CutToClipboard();
    QCOMPARE(Q(m.Text()), QString("b\r\nc\r\nd"));
    QCOMPARE(QApplication::clipboard()->text(), QString("a\n"));
    // Keys do the same.
    m.SetSel(0, 1);
    QTest::keyClick(&m, Qt::Key_C, Qt::ControlModifier);
    m.SetSel(8, 8);
    QTest::keyClick(&m, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Q(m.Text()), QString("b\r\nc\r\ndb"));
}

void TestEditMemo::undoGroupsWordsAndReplaceWithoutUndoEmptiesIt() {
    Shown shown;
    TMemo& m = shown.Memo;
    QVERIFY(!m.CanUndo());
    QTest::keyClicks(&m, "hello big world");
    m.Undo();
    QCOMPARE(Q(m.Text()), QString("hello big "));
    m.Undo();
    QCOMPARE(Q(m.Text()), QString("hello "));
    QTest::keyClick(&m, Qt::Key_End);
    QTest::keyClick(&m, Qt::Key_Backspace);
    QTest::keyClick(&m, Qt::Key_Backspace);
    QCOMPARE(Q(m.Text()), QString("hell"));
    m.Undo();
    QCOMPARE(Q(m.Text()), QString("hello "));
    m.SetModified(false);
    m.Undo();
    QCOMPARE(Q(m.Text()), QString(""));
    QVERIFY(m.Modified());
    QVERIFY(!m.CanUndo());

    // Typing over a selection and pasting are undone whole, the old text coming back.
    m.SetText(U("hello world"));
    m.SetSel(0, 5);
    QTest::keyClicks(&m, "abc");
    m.Undo();
    QCOMPARE(Q(m.Text()), QString("hello world"));
    m.SetSel(6, 11);
    QApplication::clipboard()->setText("there\nyou");
    m.PasteFromClipboard();
    m.Undo();
    QCOMPARE(Q(m.Text()), QString("hello world"));
    QCOMPARE(Q(m.SelText()), QString("world"));

    m.SetText(U("abc abc"));
    m.SetSel(0, 3);
    QVERIFY(m.ReplaceSel(U("xy"), true));
    QCOMPARE(Q(m.Text()), QString("xy abc"));
    QCOMPARE(m.SelStart(), 2);
    QVERIFY(m.CanUndo());
    m.SetSel(3, 6);
    QVERIFY(m.ReplaceSel(U("z"), false));
    QCOMPARE(Q(m.Text()), QString("xy z"));
    QCOMPARE(m.SelStart(), 4);
    QVERIFY(!m.CanUndo());
    m.Undo();
    QCOMPARE(Q(m.Text()), QString("xy z"));
    // Setting the text empties the history and leaves Modified alone.
    m.SetModified(false);
    QTest::keyClicks(&m, "q");
    m.SetText(U("new"));
    QVERIFY(!m.CanUndo());
    QVERIFY(m.Modified());
    QCOMPARE(m.SelStart(), 0);
}

void TestEditMemo::limitStopsTypingAndPastingButNotLoading() {
    Shown shown;
    TMemo& m = shown.Memo;
    QCOMPARE(m.MaxLength(), 0);
    m.SetMaxLength(5);
    QTest::keyClicks(&m, "abcdefgh");
    QCOMPARE(Q(m.Text()), QString("abcde"));
    m.SetText(U("0123456789"));
    QCOMPARE(m.TextLength(), 10);
    m.SetSel(10, 10);
    QVERIFY(m.ReplaceSel(U("ab"), true));
    QCOMPARE(m.TextLength(), 12);
    m.SetMaxLength(14);
    QApplication::clipboard()->setText("x\ny"); // arrives as 4 characters; 2 fit
    m.PasteFromClipboard();
    QCOMPARE(Q(m.Text()), QString("0123456789abx"));
    // An input method's commit is held to the limit as typing is: what fits goes in, and
    // Enter with room for one character adds nothing.
    m.SetText(U("ab"));
    m.SetMaxLength(3);
    m.SetSel(2, 2);
    QInputMethodEvent commit;
    commit.setCommitString("xyz");
    QApplication::sendEvent(&m, &commit);
    QCOMPARE(Q(m.Text()), QString("abx"));
    m.SetMaxLength(4);
    QTest::keyClick(&m, Qt::Key_Return);
    QCOMPARE(Q(m.Text()), QString("abx"));
}

void TestEditMemo::wordWrapChangeKeepsTextAndModified() {
    Shown shown(true);
    TMemo& m = shown.Memo;
    QVERIFY(TMemo().WordWrap()); // on from the start
    m.SetText(U("some text\r\nmore"));
    m.SetMaxLength(3);
    m.SetSelStart(8);
    QTest::keyClicks(&m, "Y"); // the text is already beyond the limit
    QCOMPARE(Q(m.Text()), QString("some text\r\nmore"));
    QVERIFY(!m.Modified());
    m.SetMaxLength(100);
    QTest::keyClicks(&m, "X");
    QVERIFY(m.Modified() && m.CanUndo());
    m.SetMaxLength(3);
    m.SetWordWrap(false);
    QVERIFY(!m.WordWrap());
    QCOMPARE(Q(m.Text()), QString("some texXt\r\nmore"));
    QVERIFY(m.Modified());
    QCOMPARE(m.SelStart(), 0);
    QVERIFY(!m.CanUndo());
    QCOMPARE(m.MaxLength(), 0);
    m.SetModified(false);
    m.SetWordWrap(true);
    QVERIFY(!m.Modified());
}

void TestEditMemo::readOnlyRefusesEdits() {
    Shown shown;
    TMemo& m = shown.Memo;
    m.SetText(U("fixed"));
    m.SetReadOnly(true);
    QVERIFY(m.ReadOnly());
    QTest::keyClicks(&m, "abc");
    QTest::keyClick(&m, Qt::Key_Backspace);
    QTest::keyClick(&m, Qt::Key_Delete);
    m.SelectAll();
    QVERIFY(!m.ReplaceSel(U("x"), true));
    m.CutToClipboard();
    QApplication::clipboard()->setText("pasted");
    m.PasteFromClipboard();
    QCOMPARE(Q(m.Text()), QString("fixed"));
    QVERIFY(!m.Modified());
    m.CopyToClipboard();
    QCOMPARE(QApplication::clipboard()->text(), QString("fixed"));
    // Moving and selecting still work.
    m.SetSelStart(0);
    QTest::keyClick(&m, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(m.SelLength(), 5);
}

void TestEditMemo::capacityAndControlCharacters() {
    Shown shown;
    TMemo& m = shown.Memo;
    QCOMPARE(m.Capacity(), int(TMemo::DefaultCapacity));
    m.SetText(U("keep"));
    m.SetCapacity(10);
    try {
        m.SetText(U("01234567890"));
        QFAIL("no error");
    } catch (const EOutOfResources& e) {
        QCOMPARE(QString::fromStdString(e.Message()), QString("Text exceeds memo capacity"));
    }
    QCOMPARE(Q(m.Text()), QString("keep"));
    // Zero characters and other controls are kept and counted like any other.
    std::u16string withZero = U("a");
    withZero += u'\0';
    withZero += U("b\x01" "c");
    m.SetText(withZero);
    QCOMPARE(m.TextLength(), 5);
    QCOMPARE(m.Text(), withZero);
    QCOMPARE(m.LineCount(), 1);
    // Painting goes on past the zero character: what follows it is drawn too.
    const QImage withControls = m.viewport()->grab().toImage();
    m.SetText(U("a"));
    QVERIFY(m.viewport()->grab().toImage() != withControls);
}

void TestEditMemo::selectionHiddenWithoutFocus() {
    Shown shown;
    TMemo& m = shown.Memo;
    QVERIFY(QTest::qWaitForWindowActive(&m));
    m.setFocus();
    QVERIFY(m.hasFocus());
    m.SetText(U("selected words here"));
    m.SetSel(0, 14);
    auto highlighted = [&m](QPalette::ColorGroup group) {
        const QImage image = m.viewport()->grab().toImage();
        const QRgb colour = m.palette().color(group, QPalette::Highlight).rgb();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == colour;
        return count;
    };
    QVERIFY(m.HideSelection());
    QVERIFY(highlighted(QPalette::Active) > 100);
    m.clearFocus();
    QCOMPARE(highlighted(QPalette::Inactive), 0);
    m.SetHideSelection(false);
    QVERIFY(highlighted(QPalette::Inactive) > 100);
}

void TestEditMemo::selectedTextInHighlightedTextColour_data() {
    // Plain lines are drawn from advances, lines that need shaping through a text layout;
    // both show selected text in the palette's highlighted-text colour.
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QString("selected words");
    QTest::newRow("shaped") << QString::fromUtf8("selected \xF0\x9F\x98\x80 e\xCC\x81t\xC3\xA9");
}

void TestEditMemo::selectedTextInHighlightedTextColour() {
    QFETCH(QString, text);
    Shown shown;
    TMemo& m = shown.Memo;
    QVERIFY(QTest::qWaitForWindowActive(&m));
    m.setFocus();
    m.SetText(text.toStdU16String());
    m.SetSel(0, 8);
    const QRect selected = m.CharacterRect(0).united(m.CharacterRect(7));
    const QImage image = m.viewport()->grab().toImage();
    // Glyph pixels on the highlight: nearer the highlighted-text colour than the text colour.
    const int ink = qGray(m.palette().color(QPalette::Active, QPalette::HighlightedText).rgb());
    const int highlight = qGray(m.palette().color(QPalette::Active, QPalette::Highlight).rgb());
    const int plain = qGray(ColorToQColor(m.FontColor()).rgb());
    QVERIFY(std::abs(ink - plain) > 100);
    int likeInk = 0, likeText = 0;
    for (int y = selected.top(); y <= selected.bottom(); ++y) {
        for (int x = selected.left(); x <= selected.right(); ++x) {
            const int gray = qGray(image.pixel(x, y));
            if (std::abs(gray - highlight) < 30)
                continue;
            (std::abs(gray - ink) < std::abs(gray - plain) ? likeInk : likeText)++;
        }
    }
    QVERIFY2(likeInk > 20 && likeText < likeInk / 4,
             qPrintable(QString("%1 %2").arg(likeInk).arg(likeText)));
}

void TestEditMemo::inputMethodComposesAndCommits() {
    Shown shown;
    TMemo& m = shown.Memo;
    QVERIFY(QTest::qWaitForWindowActive(&m));
    m.setFocus();
    m.SetText(U("a"));
    m.SetSelStart(1);
    // The composition is shown after the caret, and stays shown while the caret blinks.
    QInputMethodEvent compose("WWW", {});
    QApplication::sendEvent(&m, &compose);
    QCOMPARE(Q(m.Text()), QString("a"));
    const QRect caret = m.CharacterRect(1);
    const int width = m.CharacterRect(0).width();
    // Where the second and third W are drawn, clear of the caret and of one committed letter.
    const QRect box(caret.left() + width * 3 / 2, caret.top(), width * 3 / 2, caret.height());
    auto inkInBox = [&] {
        const QImage image = m.viewport()->grab().toImage();
        int ink = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        return ink;
    };
    const int flash = std::max(200, QApplication::cursorFlashTime());
    for (int sample = 0; sample < 4; ++sample) {
        QVERIFY2(inkInBox() > 10, qPrintable(QString("sample %1").arg(sample)));
        QTest::qWait(flash / 4);
    }
    // Committing inserts the text and ends the composition; a commit may replace text before
    // the caret (a reconversion).
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xC3\xBC"));
    QApplication::sendEvent(&m, &commit);
    QCOMPARE(Q(m.Text()), QString::fromUtf8("a\xC3\xBC"));
    QCOMPARE(inkInBox(), 0);
    QInputMethodEvent reconvert;
    reconvert.setCommitString("A", -2, 1);
    QApplication::sendEvent(&m, &reconvert);
    QCOMPARE(Q(m.Text()), QString::fromUtf8("A\xC3\xBC"));
    QVERIFY(m.Modified());
    // A commit holding line ends goes in as a paste would: lone CRs and LFs become line ends,
    // and one Undo takes it out again.
    m.ClearUndo();
    for (const char* lineEnd : {"\n", "\r", "\r\n"}) {
        m.SetSelStart(m.TextLength());
        const QString before = Q(m.Text());
        QInputMethodEvent withLineEnd;
        withLineEnd.setCommitString(QString("x%1y").arg(lineEnd));
        QApplication::sendEvent(&m, &withLineEnd);
        QCOMPARE(Q(m.Text()), before + "x\r\ny");
        QCOMPARE(m.LinesCount(), 2);
        m.Undo();
        QCOMPARE(Q(m.Text()), before);
    }
}

void TestEditMemo::inputMethodEditsAsQPlainTextEdit() {
    // The same events sent to the memo and to Qt's own plain text widget leave the same text,
    // caret and anchor. Each event: commit string, replacement start and length, preedit
    // string, and an optional Selection attribute (start, length; -1: none).
    struct Event {
        QString Commit;
        int From = 0, Length = 0;
        QString Preedit;
        int SelFrom = -1, SelLength = 0;
    };
    struct Case {
        const char* Name;
        QString Text;
        int Anchor, Caret;
        std::vector<Event> Events;
    };
    const std::vector<Case> cases = {
        {"empty commit deletes before the caret", "abcd", 4, 4, {{"", -1, 1}}},
        {"deletions then a commit", "abcd", 4, 4, {{"", -2, 2}, {"", -1, 1}, {"X"}}},
        {"replacement before the caret keeps it", "abc", 3, 3, {{"X", -3, 1}}},
        {"replacement after the caret", "abcd", 1, 1, {{"X", 1, 1}}},
        {"replacement around the caret", "abcd", 2, 2, {{"XY", -1, 2}}},
        {"commit over the selection", "abcd", 1, 3, {{"X"}}},
        {"replacement with a selection", "abcd", 3, 1, {{"X", 1, 1}}},
        {"preedit takes the selection away", "abcd", 0, 2, {{"", 0, 0, "p"}, {"Q"}}},
        {"preedit, then its commit", "ab", 2, 2, {{"", 0, 0, "xy"}, {"Z"}}},
        {"selection attribute places the caret", "abcd", 4, 4, {{"", 0, 0, "", 1, 2}}},
    };
    Shown shown;
    TMemo& memo = shown.Memo;
    QPlainTextEdit reference;
    reference.show();
    auto state = [](QWidget& w, const QString& text) {
        return QString("%1 caret %2 anchor %3")
            .arg(text)
            .arg(w.inputMethodQuery(Qt::ImCursorPosition).toInt())
            .arg(w.inputMethodQuery(Qt::ImAnchorPosition).toInt());
    };
    for (const Case& c : cases) {
        memo.SetText(c.Text.toStdU16String());
        memo.SetSel(c.Anchor, c.Caret);
        reference.setPlainText(c.Text);
        QTextCursor cursor = reference.textCursor();
        cursor.setPosition(c.Anchor);
        cursor.setPosition(c.Caret, QTextCursor::KeepAnchor);
        reference.setTextCursor(cursor);
        QCOMPARE(state(memo, Q(memo.Text())), state(reference, reference.toPlainText()));
        for (const Event& e : c.Events) {
            QList<QInputMethodEvent::Attribute> attributes;
            if (e.SelFrom >= 0)
                attributes.append({QInputMethodEvent::Selection, e.SelFrom, e.SelLength, QVariant()});
            QInputMethodEvent forMemo(e.Preedit, attributes), forReference(e.Preedit, attributes);
            forMemo.setCommitString(e.Commit, e.From, e.Length);
            forReference.setCommitString(e.Commit, e.From, e.Length);
            QApplication::sendEvent(&memo, &forMemo);
            QApplication::sendEvent(&reference, &forReference);
        }
        QVERIFY2(state(memo, Q(memo.Text())) == state(reference, reference.toPlainText()),
                 qPrintable(QString("%1: memo %2, QPlainTextEdit %3")
                                .arg(c.Name, state(memo, Q(memo.Text())),
                                     state(reference, reference.toPlainText()))));
        // What is composed is not yet text.
        QInputMethodEvent end;
        QApplication::sendEvent(&memo, &end);
        QApplication::sendEvent(&reference, &end);
    }
}

void TestEditMemo::largeTextRewrapsInTheBackground() {
    // Beyond a million characters a width change is re-wrapped by the event loop in slices;
    // the view stays usable meanwhile and the counts end exact.
    std::u16string text;
    while (text.size() < 1200000)
        text += U("some words that wrap at narrow widths and a few more words\r\n");
    Shown shown(true, QSize(400, 300));
    TMemo& m = shown.Memo;
    m.SetText(std::u16string(text));
    QTRY_VERIFY(!m.WrapPending());
    const int wide = m.LineCount();
    m.SetSelStart(static_cast<int>(text.size()) / 2);
    m.resize(200, 300);
    QVERIFY(m.WrapPending());
    QCOMPARE(m.SelStart(), static_cast<int>(text.size()) / 2);
    QTRY_VERIFY_WITH_TIMEOUT(!m.WrapPending(), 20000);
    QVERIFY(m.LineCount() > wide);
    Shown fresh(true, QSize(200, 300));
    fresh.Memo.SetText(std::u16string(text));
    fresh.Memo.FinishWrap();
    QCOMPARE(m.LineCount(), fresh.Memo.LineCount());
    QCOMPARE(m.LineIndex(m.LineCount() / 2), fresh.Memo.LineIndex(m.LineCount() / 2));
}

void TestEditMemo::widthChangeKeepsTheTextAtTheTop() {
    // After a width change the top line is the one holding the character that began it: for
    // many lines wrapped at once, and for one long line wrapped in the background, shown
    // provisionally until the wrap gets there and exactly after.
    for (bool oneLine : {false, true}) {
        std::u16string text;
        while (text.size() < 1300000)
            text += oneLine ? U("some words that wrap at narrow widths and a few more words ")
                            : U("some words that wrap at narrow widths and a few more words\r\n");
        Shown shown(true, QSize(400, 300));
        TMemo& m = shown.Memo;
        m.SetText(std::u16string(text));
        m.FinishWrap();
        m.SetSelStart(static_cast<int>(text.size()) / 2);
        const int top = m.PositionAt(QPoint(3, 2));
        QVERIFY(top > 0);
        QCOMPARE(m.CharacterRect(top).top(), 0);
        m.resize(250, 300);
        QCoreApplication::processEvents();
        QCOMPARE(m.CharacterRect(top).top(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m.WrapPending(), 20000);
        QCOMPARE(m.CharacterRect(top).top(), 0);
        QVERIFY(m.PositionAt(QPoint(3, 2)) <= top);
    }
}

void TestEditMemo::viewHoldsBeyondTheIntRangeOfPixels() {
    // With a very large font a text well within the capacity is wider and taller than an int
    // counts pixels: a single line of 4 M characters, and 1.2 M lines. The view still scrolls
    // to the caret, shows it, and hit-tests it.
    QFont huge("DejaVu Sans Mono");
    huge.setPixelSize(2000);
    auto check = [&](const std::u16string& text, bool wrap) {
        TMemo m;
        m.SetFont(huge);
        m.SetWordWrap(wrap);
        m.resize(800, 6000);
        m.show();
        m.SetText(text);
        m.FinishWrap();
        const int end = m.TextLength();
        m.SetSelStart(end);
        const QRect view = m.viewport()->rect();
        const QRect caret = m.CharacterRect(end);
        QVERIFY2(view.contains(caret.topLeft()),
                 qPrintable(QString("%1,%2").arg(caret.left()).arg(caret.top())));
        QCOMPARE(m.PositionAt(caret.center()), end);
        // The start, far up or far left, stays far away rather than wrapping round.
        const QRect start = m.CharacterRect(0);
        QVERIFY(start.bottom() < 0 || start.right() < 0);
        QScrollBar* bar = wrap ? m.verticalScrollBar() : m.horizontalScrollBar();
        QVERIFY(bar->value() > 0 && bar->value() <= bar->maximum());
        m.grab(); // paints without failing
        // Moving the bar back to the start shows the start.
        bar->setValue(0);
        QVERIFY(view.contains(m.CharacterRect(0).topLeft()));
    };
    check(std::u16string(4 << 20, u'W'), false);
    std::u16string lines;
    for (int i = 0; i < 1200000; ++i)
        lines += u"\r\n";
    check(lines, true);
}

QTEST_MAIN(TestEditMemo)
#include "tst_edit_memo.moc"
