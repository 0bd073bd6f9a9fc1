// The rich text area beyond the shared contract (tst_memo_contract): the modified flag, word
// wrap, the typing limit, pasting, the default character format, the display-line cache
// through edits, and what assistive technologies read.

#include "platform/text/rich/RichRtf.h"
#include "platform/text/rich/TRichEdit.h"
#include "platform/text/rtf/RtfReader.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace dz;

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

struct Shown {
    TRichEdit Edit;
    explicit Shown(bool wrap = false, QSize size = QSize(300, 200)) {
        QFont font("DejaVu Sans Mono");
        font.setPixelSize(12);
        Edit.SetFont(font);
        Edit.SetWordWrap(wrap);
        Edit.resize(size);
        Edit.show();
        Edit.setFocus();
        QCoreApplication::processEvents();
    }
};

// Text with a bold word: "plain bold plain".
void FillWithBoldWord(TRichEdit& edit) {
    edit.SetContent([](QTextCursor& cursor) {
        cursor.insertText("plain ");
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText("bold", bold);
        cursor.insertText(" plain", QTextCharFormat());
    });
}

bool BoldAt(TRichEdit& edit, int pos) {
    QTextCursor cursor(edit.document());
    cursor.setPosition(edit.ToDocument(pos) + 1);
    return cursor.charFormat().fontWeight() == QFont::Bold;
}

} // namespace

class TestRichEdit : public QObject {
    Q_OBJECT
private slots:
    void modifiedIsSetByEveryEditAndOnlyByEdits();
    void wordWrapKeepsTextFormattingAndModified();
    void typingLimitStopsTypingAndPastingButNotLoading();
    void everyLineIsAParagraph();
    void richPasteIsFlattenedWithItsFormatting();
    void pastedHtmlNeverOpensWhatItRefersTo();
    void fontIsTheDefaultFormat();
    void displayLinesFollowEdits();
    void assistiveTechnologiesReadTextAndCaret();
    void documentModelRoundTrip();
    void separatorsOfAFileAreLines();
};

void TestRichEdit::modifiedIsSetByEveryEditAndOnlyByEdits() {
    Shown shown;
    TRichEdit& e = shown.Edit;
    e.SetText(u"text");
    QVERIFY(!e.Modified());
    // Setting the look changes nothing in the text.
    e.SetFont(QFont("DejaVu Serif", 14));
    e.SetFontColor(clRed);
    e.SetColor(clBlack);
    e.SetWordWrap(true);
    FillWithBoldWord(e);
    QVERIFY(!e.Modified());
    QTest::keyClicks(&e, "x");
    QVERIFY(e.Modified());
    // Undoing back to the loaded text is a change too (the document itself would call it
    // unmodified again).
    e.SetModified(false);
    e.Undo();
    QCOMPARE(Q(e.Text()), QString("plain bold plain"));
    QVERIFY(e.Modified());
    e.SetModified(false);
    e.SelectAll();
    e.CutToClipboard();
    QVERIFY(e.Modified());
    e.SetModified(false);
    e.PasteFromClipboard();
    QVERIFY(e.Modified());
}

void TestRichEdit::wordWrapKeepsTextFormattingAndModified() {
    Shown shown(false, QSize(120, 200));
    TRichEdit& e = shown.Edit;
    QVERIFY(!TRichEdit().WordWrap()); // off from the start
    FillWithBoldWord(e);
    e.SetText(e.Text() + u" and a long tail of words to wrap");
    FillWithBoldWord(e);
    QTest::keyClick(&e, Qt::Key_End);
    QTest::keyClicks(&e, " and a long tail of words to wrap");
    const std::u16string text = e.Text();
    QCOMPARE(e.LineCount(), 1);
    e.SetWordWrap(true);
    QVERIFY(e.LineCount() > 2);
    e.SetWordWrap(false);
    QCOMPARE(e.LineCount(), 1);
    QCOMPARE(e.Text(), text);
    QVERIFY(BoldAt(e, 6) && !BoldAt(e, 1));
    QVERIFY(e.Modified());
    e.SetModified(false);
    e.SetWordWrap(true);
    QVERIFY(!e.Modified());
}

void TestRichEdit::typingLimitStopsTypingAndPastingButNotLoading() {
    Shown shown;
    TRichEdit& e = shown.Edit;
    QCOMPARE(e.MaxLength(), TRichEdit::DefaultMaxLength);
    e.SetText(std::u16string(TRichEdit::DefaultMaxLength - 3, u'a'));
    QTest::keyClick(&e, Qt::Key_End);
    QTest::keyClick(&e, Qt::Key_Return);
    QTest::keyClicks(&e, "xyz");
    QCOMPARE(e.TextLength(), TRichEdit::DefaultMaxLength);
    QCOMPARE(Q(e.TextRange(e.TextLength() - 3, 3)), QString("\r\nx"));
    // Enter needs room for two characters.
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClick(&e, Qt::Key_Return);
    QCOMPARE(e.TextLength(), TRichEdit::DefaultMaxLength - 1);
    // What fits of a paste goes in; over a selection its room counts.
    QApplication::clipboard()->setText("12\n34");
    e.PasteFromClipboard();
    QCOMPARE(Q(e.TextRange(e.TextLength() - 3, 3)), QString("\r\n1"));
    e.SetSel(0, 6);
    e.PasteFromClipboard();
    QCOMPARE(Q(e.TextRange(0, 6)), QString("12\r\n34"));
    QCOMPARE(e.TextLength(), TRichEdit::DefaultMaxLength);
    // The program's own text is not limited, and a loaded file lifts the limit.
    e.SetText(std::u16string(TRichEdit::DefaultMaxLength + 10, u'b'));
    QCOMPARE(e.TextLength(), TRichEdit::DefaultMaxLength + 10);
    e.SetMaxLength(TRichEdit::Capacity);
    QTest::keyClicks(&e, "cd");
    QCOMPARE(e.TextLength(), TRichEdit::DefaultMaxLength + 12);
}

void TestRichEdit::everyLineIsAParagraph() {
    // Shift+Enter, pasted line separators and any kind of line break all make CR LF lines.
    Shown shown;
    TRichEdit& e = shown.Edit;
    QTest::keyClicks(&e, "a");
    QTest::keyClick(&e, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&e, "b");
    QApplication::clipboard()->setText(QString("c\rd\ne") + QChar(QChar::LineSeparator) + "f");
    e.PasteFromClipboard();
    e.SetSelStart(e.TextLength());
    QVERIFY(e.ReplaceSel(QString(QChar(QChar::LineSeparator)).toStdU16String() + u"g", true));
    QCOMPARE(Q(e.Text()), QString("a\r\nbc\r\nd\r\ne\r\nf\r\ng"));
    QCOMPARE(e.LinesCount(), 6);
    e.SetText(u"1\r2\n3");
    QCOMPARE(Q(e.Text()), QString("1\r\n2\r\n3"));
}

void TestRichEdit::richPasteIsFlattenedWithItsFormatting() {
    Shown shown;
    TRichEdit& e = shown.Edit;
    e.SetText(u"[]");
    e.SetSelStart(1);
    auto* data = new QMimeData;
    data->setHtml("<p>one <b>two</b><br>three</p><table><tr><td>x</td><td>y</td></tr></table>"
                  "<img src='none.png'>");
    data->setText("fallback");
    QApplication::clipboard()->setMimeData(data);
    e.PasteFromClipboard();
    const QString text = Q(e.Text());
    QVERIFY2(text.startsWith("[one two\r\nthree\r\nx\r\ny"), qPrintable(text));
    QVERIFY(text.endsWith("]"));
    QVERIFY(BoldAt(e, 5) && !BoldAt(e, 1));
    // The paste is one undo step.
    e.Undo();
    QCOMPARE(Q(e.Text()), QString("[]"));
    // Lines stay blocks of their own, so positions keep counting CR LF as two.
    QCOMPARE(e.document()->characterCount() - 1, e.TextLength() - (e.LineCount() - 1));
}

// Pasted HTML may name style sheets and images anywhere: none is opened, neither a style
// sheet that would change the text, nor an endless device, nor a pipe that would block the
// program in open(). A watcher opens the pipe's writing end, which succeeds only while a
// reader holds it, and then closes it, so a reader never stays blocked.
void TestRichEdit::pastedHtmlNeverOpensWhatItRefersTo() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString sheet = dir.filePath("bold.css");
    {
        QFile css(sheet);
        QVERIFY(css.open(QIODevice::WriteOnly));
        css.write("p, span { font-weight: bold; color: #ff0000 }");
    }
    std::atomic<bool> stop{false}, opened{false};
    std::thread watcher([&] {
        while (!stop) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const QString links[] = {
        "<link rel='stylesheet' type='text/css' href='" + fifo + "'>",
        "<link rel='stylesheet' type='text/css' href='file://" + sheet + "'>",
        "<link rel='stylesheet' type='text/css' href='" + sheet + "'>",
        "<style>@import url('" + sheet + "');</style>",
        "<img src='" + fifo + "'><img src='/dev/zero' width='1' height='1'>",
        "<link rel='stylesheet' type='text/css' href='/dev/zero'>",
    };
    // With room for it all the formatted lines go in; with less, as much of the plain text
    // as fits, taken from the HTML alone.
    for (const int room : {1000, 6}) {
        for (const QString& link : links) {
            Shown shown;
            TRichEdit& e = shown.Edit;
            e.SetMaxLength(room);
            auto* data = new QMimeData;
            data->setHtml("<html><head>" + link + "</head><body><p>pasted <span>text</span></p>" + link + "</body></html>");
            QApplication::clipboard()->setMimeData(data);
            e.PasteFromClipboard();
            QCOMPARE(Q(e.Text()), QString("pasted text").left(room));
            QVERIFY2(!BoldAt(e, 1) && (room < 9 || !BoldAt(e, 8)), qPrintable(link));
        }
    }
    stop = true;
    watcher.join();
    QVERIFY2(!opened, "the pipe was opened");
}

void TestRichEdit::fontIsTheDefaultFormat() {
    // A new font reaches text without a font of its own; text with its own keeps it.
    Shown shown;
    TRichEdit& e = shown.Edit;
    e.SetContent([](QTextCursor& cursor) {
        cursor.insertText("default ");
        QTextCharFormat own;
        own.setFontFamilies({"DejaVu Serif"});
        own.setFontPointSize(20);
        cursor.insertText("own", own);
    });
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    font.setBold(true);
    e.SetFont(font);
    QTextCursor cursor(e.document());
    cursor.setPosition(2);
    QCOMPARE(cursor.charFormat().font().family(), QString("DejaVu Sans"));
    QVERIFY(cursor.charFormat().font().bold());
    cursor.setPosition(10);
    QCOMPARE(cursor.charFormat().font().family(), QString("DejaVu Serif"));
    QCOMPARE(cursor.charFormat().font().pointSize(), 20);
    QCOMPARE(e.Font().family(), QString("DejaVu Sans"));
}

void TestRichEdit::displayLinesFollowEdits() {
    // The cached display lines after each kind of edit agree with a fresh area holding the
    // same text.
    Shown shown(true, QSize(200, 300));
    TRichEdit& e = shown.Edit;
    std::u16string text;
    for (int i = 0; i < 40; ++i)
        text += (i % 3 ? u"short\r\n" : u"a line long enough to wrap over several display lines\r\n");
    e.SetText(text);
    // The scroll bar shows from the start, so both wrap at the same width at once.
    e.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto check = [&e](const char* step) {
        Shown fresh(true, QSize(200, 300));
        fresh.Edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        fresh.Edit.SetText(e.Text());
        fresh.Edit.FinishLayout();
        QVERIFY2(e.LineCount() == fresh.Edit.LineCount(),
                 qPrintable(QString("%1: %2 vs %3").arg(step).arg(e.LineCount()).arg(fresh.Edit.LineCount())));
        for (int line = 0; line < e.LineCount(); ++line)
            QVERIFY2(e.LineIndex(line) == fresh.Edit.LineIndex(line), step);
        for (int pos = 0; pos <= e.TextLength(); pos += 7)
            QVERIFY2(e.LineFromChar(pos) == fresh.Edit.LineFromChar(pos), step);
    };
    check("loaded");
    e.SetSelStart(10);
    QTest::keyClicks(&e, " more words to wrap");
    check("typed");
    QTest::keyClick(&e, Qt::Key_Return);
    check("enter");
    e.SetSel(30, 200);
    QTest::keyClick(&e, Qt::Key_Delete);
    check("deleted lines");
    QApplication::clipboard()->setText("x\ny long long long long long long long long\nz");
    e.PasteFromClipboard();
    check("pasted");
    e.Undo();
    e.Undo();
    check("undone");
    e.resize(150, 300);
    QCoreApplication::processEvents();
    Shown narrow(true, QSize(150, 300));
    narrow.Edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    narrow.Edit.SetText(e.Text());
    QCOMPARE(e.LineCount(), narrow.Edit.LineCount());
}

void TestRichEdit::assistiveTechnologiesReadTextAndCaret() {
    Shown shown;
    TRichEdit& e = shown.Edit;
    e.setAccessibleName("memo1");
    e.SetText(u"first\r\nsecond");
    e.SetSelStart(9);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&e);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QString("memo1"));
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()).remove('\n').remove(QChar(QChar::ParagraphSeparator)),
             QString("firstsecond"));
    QCOMPARE(text->cursorPosition(), 8); // Qt's own positions: one character per line break
}

void TestRichEdit::documentModelRoundTrip() {
    // Runs across line ends, alignment, styles and colours come back as they went in; text
    // without formatting of its own is written as it shows. A run may end between CR and LF.
    RtfDocument document;
    RtfCharFormat plain, bold, red;
    plain.FontName = "DejaVu Sans";
    plain.FontSize = 24;
    plain.Color = Qt::black;
    bold = plain;
    bold.Bold = true;
    red = plain;
    red.Color = Qt::red;
    red.Italic = true;
    document.Append("one ", plain);
    document.Append("two", bold);
    document.Append("\r\nthree\r\n", red);
    document.Paragraphs.back().Alignment = RtfAlignment::Center;
    document.Append("four", plain);
    Shown shown;
    TRichEdit& e = shown.Edit;
    LoadRtfDocument(e, document);
    QCOMPARE(Q(e.Text()), QString("one two\r\nthree\r\nfour"));
    QVERIFY(BoldAt(e, 4) && !BoldAt(e, 0));
    QVERIFY(SaveRtfDocument(e) == document);
    RtfDocument split;
    split.Append("a\r", bold);
    split.Append("\nb", red);
    LoadRtfDocument(e, split);
    QCOMPARE(Q(e.Text()), QString("a\r\nb"));
    // Plain text takes the area's font and colour when written.
    QFont font("DejaVu Sans");
    font.setPointSize(12);
    e.SetFont(font);
    e.SetFontColor(0);
    e.SetText(u"one two\r\nthree\r\nfour");
    RtfDocument expected;
    RtfCharFormat area = plain;
    area.FontCharset = 204; // the area's own character set: Russian
    expected.Append("one two\r\nthree\r\nfour", area);
    QVERIFY(SaveRtfDocument(e) == expected);
}

void TestRichEdit::separatorsOfAFileAreLines() {
    // Line and paragraph separators in a file start lines of their own, as every line of the
    // area is a block: what shows, what is counted and what is saved agree.
    Shown shown;
    TRichEdit& e = shown.Edit;
    LoadRtfDocument(e, ReadRtf("{\\rtf1 one\\u8232?two\\u8233?three\\line four}"));
    QCOMPARE(e.document()->blockCount(), 4);
    QCOMPARE(e.LinesCount(), 4);
    QCOMPARE(SaveRtfDocument(e).Text, QString("one\r\ntwo\r\nthree\r\nfour"));
}

QTEST_MAIN(TestRichEdit)
#include "tst_rich_edit.moc"
