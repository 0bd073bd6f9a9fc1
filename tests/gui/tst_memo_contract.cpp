// The line queries of the edit-control contract, one table run on every text area that
// implements it: the plain edit control and the rich text area.

#include "platform/text/edit/TMemo.h"
#include "platform/text/rich/TRichEdit.h"

#include <QApplication>
#include <QTest>
#include <memory>

using namespace dz;

namespace {

// Texts are compared as QString so that a failed QCOMPARE prints them readably.
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// A shown text area of a fixed size with a fixed font, so wrapping is the same on every run.
class Area {
public:
    // Virtual because Shown hands out the concrete area through a unique_ptr to this base, and
    // deleting it there must also destroy the control.
    virtual ~Area() = default;
    virtual TCustomMemo& Memo() = 0;
    virtual QWidget& Widget() = 0;
    virtual void SetWordWrap(bool wrap) = 0;
    virtual void SetFont(const QFont& font) = 0;
};

// Holds the control by value, so the widget lives exactly as long as the wrapper. T has to convert
// to both TCustomMemo& and QWidget&, and the two setters are called on T itself.
template <typename T>
class AreaOf : public Area {
public:
    TCustomMemo& Memo() override { return memo_; }
    QWidget& Widget() override { return memo_; }
    void SetWordWrap(bool wrap) override { memo_.SetWordWrap(wrap); }
    void SetFont(const QFont& font) override { memo_.SetFont(font); }

private:
    T memo_;
};

// Builds a fresh control for each row, so no text, selection or undo history carries over from one
// row to the next. Any kind other than "TMemo" gives the rich text area, so a misspelt kind would
// not fail here.
std::unique_ptr<Area> Shown(const QString& kind, bool wrap, QSize size = QSize(400, 300)) {
    std::unique_ptr<Area> area;
    if (kind == "TMemo")
        area = std::make_unique<AreaOf<TMemo>>();
    else
        area = std::make_unique<AreaOf<TRichEdit>>();
    QFont font("DejaVu Sans Mono");
    // A pixel size, unlike a point size, does not change with the screen's resolution, which would
    // move the wrap points.
    font.setPixelSize(12);
    area->SetFont(font);
    area->SetWordWrap(wrap);
    area->Widget().resize(size);
    area->Widget().show();
    // Lets the events queued by showing and resizing run, so the tests query a control that has
    // its final width.
    QCoreApplication::processEvents();
    return area;
}

// The row source for every table below. The strings have to match the comparison in Shown.
const QStringList Kinds{"TMemo", "TRichEdit"};

} // namespace

// Each test slot is paired with a slot of the same name ending in _data, which Qt Test runs first
// to fill the table. The test then runs once per row, and QFETCH reads the columns by name and
// type, so both must agree with addColumn.
class TestMemoContract : public QObject {
    Q_OBJECT
private slots:
    void lineQueries_data();
    void lineQueries();
    void wrappedLinesAreDisplayLines_data();
    void wrappedLinesAreDisplayLines();
    void findText_data();
    void findText();
    void findTextNeverSplitsAPair_data();
    void findTextNeverSplitsAPair();
    void editsUndoAndReadOnly_data();
    void editsUndoAndReadOnly();
};

void TestMemoContract::lineQueries_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrap");
    // The two counts differ on an empty last line: lineCount includes it, linesCount does not. The
    // five lines with a line end added give 6 and 5, and an empty text gives 1 and 0.
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("linesCount");
    // Offsets count CR and LF as one position each: "abc" takes 0 to 2 and its line end 3 and 4,
    // so "defg" starts at 5. A trailing line end adds a start equal to the text length, here 22.
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<QStringList>("lines");
    const QString five = "abc\r\ndefg\r\nhi\r\n\r\nxyz";
    for (const QString& kind : Kinds) {
        for (bool wrap : {false, true}) {
            const QString mode = kind + (wrap ? " (wrap on)" : " (wrap off)");
            QTest::newRow(qPrintable("five lines, " + mode))
                << kind << five << wrap << 5 << 5 << QList<int>{0, 5, 11, 15, 17}
                << QStringList{"abc", "defg", "hi", "", "xyz"};
            QTest::newRow(qPrintable("trailing line end, " + mode))
                << kind << five + "\r\n" << wrap << 6 << 5 << QList<int>{0, 5, 11, 15, 17, 22}
                << QStringList{"abc", "defg", "hi", "", "xyz"};
            QTest::newRow(qPrintable("empty, " + mode))
                << kind << QString() << wrap << 1 << 0 << QList<int>{0} << QStringList{};
            QTest::newRow(qPrintable("one line, " + mode))
                << kind << QString("hello") << wrap << 1 << 1 << QList<int>{0} << QStringList{"hello"};
        }
    }
}

void TestMemoContract::lineQueries() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, wrap);
    QFETCH(int, lineCount);
    QFETCH(int, linesCount);
    QFETCH(QList<int>, starts);
    QFETCH(QStringList, lines);
    const std::unique_ptr<Area> area = Shown(kind, wrap);
    TCustomMemo& m = area->Memo();
    m.SetText(text.toStdU16String());
    QCOMPARE(Q(m.Text()), text);
    QCOMPARE(m.TextLength(), text.size());
    QCOMPARE(m.LineCount(), lineCount);
    QCOMPARE(m.LinesCount(), linesCount);
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(Q(m.Line(i)), lines[i]);
    for (int line = 0; line < starts.size(); ++line)
        QCOMPARE(m.LineIndex(line), starts[line]);
    // An index just past the last line gives -1, not the text length.
    QCOMPARE(m.LineIndex(starts.size()), -1);
    // Every position: its line, and the length of that line without its line end.
    for (int pos = 0; pos <= text.size() + 3; ++pos) {
        // The expected line is the last one whose start is not after pos. Positions beyond the end
        // of the text therefore count as the last line, which is why the loop runs 3 past it.
        int line = 0;
        while (line + 1 < starts.size() && starts[line + 1] <= pos)
            ++line;
        QCOMPARE(m.LineFromChar(pos), line);
        const int end = line + 1 < starts.size() ? starts[line + 1] - 2 : text.size();
        QCOMPARE(m.LineLength(pos), end - starts[line]);
    }
    // Any range of the text, line ends included.
    for (int start = 0; start <= text.size(); ++start)
        QCOMPARE(Q(m.TextRange(start, 7)), text.mid(start, 7));
    // -1 means the caret's line, as the messages have it.
    m.SetSelStart(text.size() > 12 ? 12 : 0);
    QCOMPARE(m.LineFromChar(-1), m.LineFromChar(m.SelStart()));
    QCOMPARE(m.LineIndex(-1), m.LineIndex(m.LineFromChar(m.SelStart())));
}

void TestMemoContract::wrappedLinesAreDisplayLines_data() {
    QTest::addColumn<QString>("kind");
    for (const QString& kind : Kinds)
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestMemoContract::wrappedLinesAreDisplayLines() {
    QFETCH(QString, kind);
    const std::unique_ptr<Area> area = Shown(kind, true, QSize(200, 200));
    TCustomMemo& m = area->Memo();
    // 30 words of 5 characters less the trimmed last blank make 149, far wider than the area.
    const QString first = QString("word ").repeated(30).trimmed();
    const QString text = first + "\r\nnext";
    m.SetText(text.toStdU16String());
    const int lines = m.LineCount();
    // At least three display lines for the long hard line, plus "next". The exact number depends
    // on the font, so the checks below are relative to it.
    QVERIFY2(lines >= 4, qPrintable(QString::number(lines)));
    // LinesCount ignores wrapping and still sees the two hard lines.
    QCOMPARE(m.LinesCount(), 2);
    // Display lines start after a blank, tile the first hard line, and the line end belongs
    // to its last display line.
    int expectedStart = 0;
    // The last display line is "next", so the loop covers just the pieces of the first hard line.
    for (int line = 0; line < lines - 1; ++line) {
        const int start = m.LineIndex(line);
        QCOMPARE(start, expectedStart);
        QCOMPARE(m.LineFromChar(start), line);
        if (line > 0)
            QCOMPARE(text.at(start - 1), QChar(' '));
        // For a wrapped line the length includes the blank at which it broke, so start plus length
        // is the next line's start with no gap.
        expectedStart = start + m.LineLength(start);
        // Skipped for the last piece: its end, 149, is the CR, which still belongs to that piece
        // and not to the next line.
        if (line < lines - 2)
            QCOMPARE(m.LineFromChar(expectedStart), line + 1);
    }
    QCOMPARE(expectedStart, first.size());
    QCOMPARE(m.LineFromChar(first.size() + 1), lines - 2); // between CR and LF
    QCOMPARE(m.LineIndex(lines - 1), first.size() + 2);
    // Narrower: more lines; turned off: the hard lines again.
    area->Widget().resize(120, 200);
    QCoreApplication::processEvents();
    QVERIFY(m.LineCount() > lines);
    // No events are processed after this call, so the new count has to be right at once.
    area->SetWordWrap(false);
    QCOMPARE(m.LineCount(), 2);
}

void TestMemoContract::findText_data() {
    // Searches on "one\r\nTwo two\r\n\r\nONE": what, from, match case, down -> offset.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("found");
    struct Case {
        const char* Name;
        const char* What;
        // Searching down, a match may start at From or later; searching up, it has to end at From
        // or earlier. Found is the start of the match in both directions, or -1.
        int From;
        bool MatchCase, Down;
        int Found;
    };
    // Offsets in the text: "Two" is at 5, "two" at 9 to 11, the two line ends at 12 to 15, "ONE"
    // at 16. Searching up from 12 accepts the match at 9, which ends exactly there; from 11 that
    // match would reach too far, so the one at 5 is found.
    const Case cases[] = {
        {"down, any case", "two", 0, false, true, 5},
        {"down, case counts", "two", 0, true, true, 9},
        {"down from inside a match", "one", 1, false, true, 16},
        {"down across line ends", "o\r\n\r\nO", 0, false, true, 11},
        {"down, not found", "three", 0, false, true, -1},
        {"up, ends at from", "two", 12, false, false, 9},
        {"up, ends after from", "two", 11, false, false, 5},
        {"up across a line end", "e\r\nT", 19, true, false, 2},
        {"up from the start", "one", 0, false, false, -1},
        {"empty what", "", 0, false, true, -1},
        {"longer than the text", "one two three four five", 0, false, true, -1},
    };
    for (const QString& kind : Kinds)
        for (const Case& c : cases)
            QTest::newRow(qPrintable(kind + ", " + c.Name))
                << kind << QString(c.What) << c.From << c.MatchCase << c.Down << c.Found;
}

void TestMemoContract::findText() {
    QFETCH(QString, kind);
    QFETCH(QString, what);
    QFETCH(int, from);
    QFETCH(bool, matchCase);
    QFETCH(bool, down);
    QFETCH(int, found);
    const std::unique_ptr<Area> area = Shown(kind, false);
    area->Memo().SetText(u"one\r\nTwo two\r\n\r\nONE");
    QCOMPARE(area->Memo().FindText(what.toStdU16String(), from, matchCase, down), found);
}

void TestMemoContract::findTextNeverSplitsAPair_data() {
    // On "ab\r\n" + U+1F600 (a surrogate pair) + "\r\nz": a match may neither start nor end
    // between CR and LF or between the halves of a surrogate pair.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("found");
    // Built from code numbers, since C++ does not allow a lone surrogate as a universal character
    // name in a literal.
    const QString high(QChar(0xD83D)), low(QChar(0xDE00));
    // Offsets: first CR LF at 2 and 3, the surrogate halves at 4 and 5, second CR LF at 6 and 7,
    // "z" at 8. A line feed before the whole character is refused because that match would start
    // at 3, inside the line end; with its CR it starts at 2 and is found.
    const struct {
        const char* Name;
        QString What;
        bool Down;
        int Found;
    } cases[] = {
        {"a lone LF, down", "\n", true, -1},
        {"a lone CR, up", "\r", false, -1},
        {"a text ending in CR, down", "b\r", true, -1},
        {"a text starting with LF, up", "\nz", false, -1},
        {"the whole pair", "\r\n", true, 2},
        {"the whole pair, up", "\r\n", false, 6},
        {"a high half, down", high, true, -1},
        {"a low half, up", low, false, -1},
        {"a low half and a line end, down", low + "\r\n", true, -1},
        {"the whole character", high + low, true, 4},
        {"the whole character, up", "\n" + high + low, false, -1},
        {"line end and character, up", "\r\n" + high + low, false, 2},
    };
    for (const QString& kind : Kinds)
        for (const auto& c : cases)
            QTest::newRow(qPrintable(kind + ", " + c.Name)) << kind << c.What << c.Down << c.Found;
}

void TestMemoContract::findTextNeverSplitsAPair() {
    QFETCH(QString, kind);
    QFETCH(QString, what);
    QFETCH(bool, down);
    QFETCH(int, found);
    const std::unique_ptr<Area> area = Shown(kind, false);
    area->Memo().SetText(u"ab\r\n\U0001F600\r\nz");
    // Starting at the far end for the direction puts the whole text in reach, so a -1 comes from
    // the pair rule and not from the range.
    const int from = down ? 0 : area->Memo().TextLength();
    QCOMPARE(area->Memo().FindText(what.toStdU16String(), from, true, down), found);
}

void TestMemoContract::editsUndoAndReadOnly_data() {
    QTest::addColumn<QString>("kind");
    for (const QString& kind : Kinds)
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestMemoContract::editsUndoAndReadOnly() {
    QFETCH(QString, kind);
    const std::unique_ptr<Area> area = Shown(kind, false);
    TCustomMemo& m = area->Memo();
    // Setting the text leaves Modified alone and empties the history.
    m.SetText(u"abc abc\r\nline");
    QVERIFY(!m.Modified());
    QVERIFY(!m.CanUndo());
    // Selections in text positions; a position inside a line end goes before the pair.
    m.SetSel(4, 10);
    QCOMPARE(Q(m.SelText()), QString("abc\r\nl"));
    // Position 8 lies between the CR at 7 and the LF at 8, so the caret moves back to 7.
    m.SetSel(8, 8);
    QCOMPARE(m.SelStart(), 7);
    // An end of -1 selects to the end of the text: 13 - 2 = 11.
    m.SetSel(2, -1);
    QCOMPARE(m.SelLength(), 11);
    m.SetSelStart(4);
    m.SetSelLength(3);
    QCOMPARE(Q(m.SelText()), QString("abc"));
    // Replacing with undo, then without: the history goes, Modified stays set.
    QVERIFY(m.ReplaceSel(u"x\r\ny", true));
    QCOMPARE(Q(m.Text()), QString("abc x\r\ny\r\nline"));
    // The caret lands after the inserted text: 4 plus the 4 characters of "x", CR, LF and "y".
    QCOMPARE(m.SelStart(), 8);
    QVERIFY(m.Modified());
    QVERIFY(m.CanUndo());
    m.Undo();
    QCOMPARE(Q(m.Text()), QString("abc abc\r\nline"));
    // Cleared so that the later Modified check can only be satisfied by the replacement without
    // undo.
    m.SetModified(false);
    m.SetSel(0, 3);
    QVERIFY(m.ReplaceSel(u"z", false));
    QVERIFY(!m.CanUndo());
    QVERIFY(m.Modified());
    QCOMPARE(Q(m.Text()), QString("z abc\r\nline"));
    // Read-only refuses the change and keeps everything.
    m.SetReadOnly(true);
    // Cleared again, and everything is selected, so a change that slipped through would show in
    // both the flag and the text.
    m.SetModified(false);
    m.SelectAll();
    QVERIFY(!m.ReplaceSel(u"gone", true));
    QCOMPARE(Q(m.Text()), QString("z abc\r\nline"));
    QVERIFY(!m.Modified());
}

QTEST_MAIN(TestMemoContract)
#include "tst_memo_contract.moc"
