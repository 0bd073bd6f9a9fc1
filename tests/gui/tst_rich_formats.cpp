// What the rich text area keeps of the formatting it holds and takes in: Replace All changes
// the matched characters only; pasted HTML shows as it is saved and read back; superscript,
// subscript, hidden text and capitals from RTF show and are written back; Copy puts every
// character on the plain-text clipboard.

#include "platform/base/Colors.h"
#include "platform/text/rich/RichFormats.h"
#include "platform/text/rich/RichRtf.h"
#include "platform/text/rich/TRichEdit.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/rtf/RtfWriter.h"
#include "shared/Search.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <vector>

using namespace dz;

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// The fixed 12 point font matters to the tests: sizes given relative to the default, such as a
// heading's, are worked out from it, and two areas built this way fill in the same look for
// unformatted text.
struct Area {
    TRichEdit Edit;
    Area() {
        Edit.SetFont(QFont("DejaVu Sans", 12));
        Edit.resize(400, 300);
        Edit.show();
        QCoreApplication::processEvents();
    }
};

// The document as it is saved and then read back from the saved bytes.
RtfDocument SavedAndReadBack(const TRichEdit& edit) { return ReadRtf(WriteRtf(SaveRtfDocument(edit))); }

// The format of every character of a document.
std::vector<RtfCharFormat> FormatsOf(const RtfDocument& doc) {
    // One entry for each UTF-16 unit, CR and LF included, so an index into the result is also an
    // offset into the document's Text. Runs store only lengths, which is why they must be expanded
    // in order.
    std::vector<RtfCharFormat> formats;
    for (const RtfRun& run : doc.Runs)
        formats.insert(formats.end(), size_t(run.Length), doc.FormatOf(run));
    return formats;
}

// What a character's format looks like on the screen, with what the area gives text that has
// no format of its own filled in.
QString Shown(const TRichEdit& edit, const QTextCharFormat& format) {
    const QFont font = format.font(); // resolved on the area's font
    // A font sized in pixels reports a point size of -1. At 96 pixels and 72 points to the inch,
    // 32 pixels are 32 * 0.75 = 24 points, so both kinds of size compare as points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    const QBrush fore = format.foreground(), back = format.background();
    // A format without a foreground brush is drawn in the area's own colour, so it has to look the
    // same as text that states that colour outright.
    const QColor text = fore.style() == Qt::NoBrush ? ColorToQColor(edit.FontColor()) : fore.color();
    // A background with zero alpha paints nothing, so it counts as no highlight. Without the alpha
    // check, a transparent background and an absent one would give different looks for the same
    // picture.
    const bool highlighted = back.style() != Qt::NoBrush && back.color().alpha() > 0;
    QString look = font.families().value(0, edit.Font().family()) + QStringLiteral(" %1pt w%2").arg(points).arg(font.weight());
    if (font.italic())
        look += QStringLiteral(" italic");
    if (font.underline())
        look += QStringLiteral(" underline");
    if (font.strikeOut())
        look += QStringLiteral(" struck");
    if (font.capitalization() == QFont::AllUppercase)
        look += QStringLiteral(" caps");
    else if (font.capitalization() != QFont::MixedCase)
        look += QStringLiteral(" capitals%1").arg(font.capitalization());
    // The number is Qt's enum value: 0 normal, 1 superscript, 2 subscript. The spaces on both
    // sides let a case search for " v1 " without matching part of something else.
    look += QStringLiteral(" v%1 ").arg(format.verticalAlignment());
    look += text.alpha() == 0 ? QStringLiteral("invisible") : text.name(QColor::HexArgb);
    look += QStringLiteral(" on ") + (highlighted ? back.color().name(QColor::HexArgb) : QStringLiteral("nothing"));
    if (IsHiddenText(format))
        look += QStringLiteral(" hidden");
    return look;
}

// The text in runs of one look: "text|look" for each.
QStringList ShownRuns(const TRichEdit& edit) {
    QStringList runs;
    QString last;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        // Qt splits fragments wherever formats differ, even in properties that do not show.
        // Neighbours in a paragraph with the same look are therefore joined by inserting the text
        // before the '|': "ab|look" followed by "cd" becomes "abcd|look". The text under test must
        // hold no '|' of its own.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString look = Shown(edit, it.fragment().charFormat());
            if (!runs.isEmpty() && look == last)
                runs.last().insert(runs.last().indexOf(u'|'), it.fragment().text());
            else
                runs.append(it.fragment().text() + u'|' + look);
            last = look;
        }
        if (block.next().isValid())
            runs.append(QStringLiteral("\u00B6"));
    }
    return runs;
}

} // namespace

// Every case builds its own area, so the clipboard is the only state the tests have in common, and
// those that use it fill it before reading it.
class TestRichFormats : public QObject {
    Q_OBJECT
private slots:
    void replaceAllChangesTheMatchedCharactersOnly();
    void pastedHtmlShowsAsItIsSavedAndReadBack();
    void scriptsHiddenTextAndCapitalsShowAndAreKept();
    void copyKeepsEveryCharacter();
};

// Works out the expected text and the source of each character independently of ReplaceAll, then
// compares formats one by one. A replacement must take the format of the last character it
// replaces. In "fo{\b o bar fo}o" the first match ends in a bold "o", so its "Z" is bold, while
// the second ends in a plain one.
void TestRichFormats::replaceAllChangesTheMatchedCharactersOnly() {
    const struct {
        const char* Name;
        QByteArray Rtf;
        std::u16string What, With;
    } cases[] = {
        {"formats around the matches, a centred paragraph",
         "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}foo {\\b bold} {\\cf1 red}\\par\\qc centred foo\\par"
         "\\pard foo end}",
         u"foo", u"baz"},
        {"formats inside the matches", "{\\rtf1 f{\\b o}o and {\\i fo}{\\ul o}{\\fs40 foo} x}", u"foo", u"qux"},
        {"a format across matches and the gap between them", "{\\rtf1 fo{\\b o bar fo}o.{\\i foo}}", u"foo",
         u"Z"},
        {"an empty replacement", "{\\rtf1 {\\b a}foo{\\i b}\\par\\qr foo{\\ul c}foo}", u"foo", u""},
        {"the replacement holds the search text", "{\\rtf1 {\\b a}b{\\i a}\\qj\\par a{\\strike a}}", u"a", u"aa"},
        {"highlight, size and face in a long paragraph",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red0\\green0\\blue255;}"
         "\\qc ab{\\highlight1 xabx}{\\f1\\fs30 ab ab}ab{\\v ab}{\\caps ab}{\\super ab}}",
         u"ab", u"Q"},
    };
    for (const auto& c : cases) {
        Area area;
        TRichEdit& e = area.Edit;
        LoadRtfDocument(e, ReadRtf(c.Rtf));
        // Both sides of the later comparison go through the writer and the reader, so anything
        // they normalise is not mistaken for a change made by the replacement. The direct save
        // below serves the Undo check, which involves no file.
        const RtfDocument before = SavedAndReadBack(e);
        const RtfDocument shownBefore = SaveRtfDocument(e);
        e.SetSelStart(0);
        const ReplaceOutcome outcome = ReplaceAll(e, c.What, c.With, true);

        // Where each character of the result comes from: an original character, or a
        // replacement standing for the occurrence ending at an original position.
        const QString what = Q(c.What), with = Q(c.With);
        QString expected;
        std::vector<int> from; // original offset, or -(offset of the occurrence's last) - 1
        int occurrences = 0;
        // Matches are taken from left to right without overlap, and only in the original text.
        // Replacing "a" with "aa" in "aba" gives "aabaa"; searching inserted text again would
        // never end.
        for (qsizetype i = 0; i < before.Text.size();) {
            if (before.Text.mid(i, what.size()) == what) {
                expected += with;
                // Example: the "foo" at offset 8 of "foo and foofoo x" ends at offset 10, so each
                // character of "qux" is recorded as -11 and decoded below as 10. The extra 1 keeps
                // a match ending at offset 0 negative. An empty replacement records nothing.
                from.insert(from.end(), size_t(with.size()), -int(i + what.size() - 1) - 1);
                i += what.size();
                ++occurrences;
            } else {
                expected += before.Text.at(i);
                from.push_back(int(i++));
            }
        }
        // A case whose search text never occurs would pass without testing anything.
        QVERIFY2(occurrences > 0, c.Name);
        QCOMPARE(outcome.Replaced, occurrences);

        const RtfDocument after = SavedAndReadBack(e);
        QCOMPARE(after.Text, expected);
        // No search text spans a line break, so the paragraphs and their alignment must come
        // through untouched.
        QVERIFY2(after.Paragraphs == before.Paragraphs, c.Name);
        const std::vector<RtfCharFormat> old = FormatsOf(before), now = FormatsOf(after);
        // A failed comparison returns from the test, so the loop below can index both vectors
        // safely.
        QCOMPARE(now.size(), from.size());
        for (size_t i = 0; i < now.size(); ++i) {
            const int source = from[i] >= 0 ? from[i] : -from[i] - 1;
            QVERIFY2(now[i] == old[size_t(source)],
                     qPrintable(QStringLiteral("%1: character %2 of \"%3\"").arg(c.Name).arg(i).arg(expected)));
        }
        // One Undo brings back the text and every format.
        e.Undo();
        QVERIFY2(SaveRtfDocument(e) == shownBefore, c.Name);
    }
}

// Pasting must already reduce the formatting to what RTF can hold, or the text would change its
// look once saved and reopened. With the 12 point default, "big" asks for 14.4 points and shows as
// 14.5, since RTF counts in half points; weight 600 becomes 700, and a half transparent background
// becomes opaque.
void TestRichFormats::pastedHtmlShowsAsItIsSavedAndReadBack() {
    const struct {
        const char* Name;
        QString Html;
        QString Look; // part of how some of it shows, so the case shows what it is about
        bool LookAbsent = false; // ... or how none of it shows
    } cases[] = {
        {"a heading", "<h1>Head</h1>text", " 24pt w700"},
        {"a size in pixels", "<p style='font-size:32px'>px</p>", " 24pt"},
        {"bigger", "<big>big</big>", " 14.5pt"},
        {"a named size", "<span style='font-size:x-large'>xl</span>", " 18pt"},
        {"a font size number", "<font face='DejaVu Serif' size='5'>f</font>", "DejaVu Serif 18pt"},
        {"a size in points", "<span style='font-size:9pt'>pt</span>", " 9pt"},
        {"a transparent background", "<span style='background-color:transparent'>tr</span>", "on nothing"},
        {"a transparent text colour", "<span style='color:rgba(255,0,0,0)'>tc</span>", "invisible", true},
        {"a half transparent colour", "<span style='background-color:rgba(0,0,255,128)'>hc</span>",
         "on #ff0000ff"},
        {"superscript", "E=mc<sup>2</sup>", " v1 "},
        {"subscript", "H<sub>2</sub>O", " v2 "},
        {"capitals", "<span style='text-transform:uppercase'>up</span>", " caps"},
        {"small capitals are not stated", "<span style='font-variant:small-caps'>sc</span>", "sc|"},
        {"a weight between", "<span style='font-weight:600'>semi</span>", " w700"},
        {"styles and colours", "<b>b</b><i>i</i><u>u</u><s>s</s><span style='color:#ff0000;"
         "background-color:#00ff00'>c</span>", " on #ff00ff00"},
        {"code", "<code>code</code> and <tt>tt</tt>", "code"},
    };
    for (const auto& c : cases) {
        Area pasted;
        // The clipboard takes ownership of the data, so it must not be deleted here.
        auto* data = new QMimeData;
        data->setHtml(c.Html);
        QApplication::clipboard()->setMimeData(data);
        pasted.Edit.PasteFromClipboard();
        const QStringList shown = ShownRuns(pasted.Edit);
        // Checks the paste by itself first. Otherwise a format lost both on pasting and on saving
        // would still make the two areas agree.
        QVERIFY2(shown.join(u'\n').contains(c.Look) != c.LookAbsent,
                 qPrintable(QString(c.Name) + ": " + shown.join(u'\n')));

        Area reopened;
        LoadRtfDocument(reopened.Edit, ReadRtf(WriteRtf(SaveRtfDocument(pasted.Edit))));
        QCOMPARE(ShownRuns(reopened.Edit), shown);
    }
}

void TestRichFormats::scriptsHiddenTextAndCapitalsShowAndAreKept() {
    Area area;
    TRichEdit& e = area.Edit;
    const QByteArray rtf = "{\\rtf1 E=mc{\\super 2} H{\\sub 2}O {\\v hidden }{\\caps caps}\\par next}";
    LoadRtfDocument(e, ReadRtf(rtf));
    QCoreApplication::processEvents();
    QCOMPARE(Q(e.Text()), QString("E=mc2 H2O hidden caps\r\nnext"));
    auto formatAt = [&e](int pos) {
        QTextCursor cursor(e.document());
        cursor.setPosition(e.ToDocument(pos) + 1);
        return cursor.charFormat();
    };
    QCOMPARE(formatAt(4).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    QCOMPARE(formatAt(7).verticalAlignment(), QTextCharFormat::AlignSubScript);
    QCOMPARE(formatAt(17).font().capitalization(), QFont::AllUppercase);
    // Hidden text takes no room on its line and draws nothing.
    QTextLayout* layout = e.document()->begin().layout();
    // Positions 10 and 17 are compared by their x coordinate, which means something only if both
    // are on the same display line.
    QVERIFY(layout && layout->lineCount() == 1);
    const QTextLine line = layout->lineAt(0);
    // Rules out a layout that puts everything at 0, where the next comparison would hold for no
    // good reason.
    QVERIFY(line.cursorToX(10) > 0);
    // The hidden run is "hidden " with its trailing space, offsets 10 to 16. The "c" of "caps" at
    // 17 must therefore start exactly where the hidden text does.
    QCOMPARE(line.cursorToX(17), line.cursorToX(10));
    QCOMPARE(formatAt(10).foreground().color().alpha(), 0);
    // Written back as it was read.
    const QByteArray saved = WriteRtf(SaveRtfDocument(e));
    // Both the switching on and the switching off are looked for. The trailing space in "\v " and
    // "\caps " keeps them from matching "\v0" and "\caps0".
    for (const char* word : {"\\super ", "\\sub ", "\\nosupersub", "\\v ", "\\v0", "\\caps ", "\\caps0"})
        QVERIFY2(saved.contains(word), word);
    const RtfDocument back = ReadRtf(saved);
    const std::vector<RtfCharFormat> formats = FormatsOf(back);
    QCOMPARE(formats[4].VerticalAlign, RtfVerticalAlign::Super);
    QCOMPARE(formats[7].VerticalAlign, RtfVerticalAlign::Sub);
    // Offsets 16 and 17 are the two sides of the border between hidden text and capitals, so a run
    // that is one character too long or too short fails here.
    QVERIFY(formats[10].Hidden && formats[16].Hidden && !formats[17].Hidden);
    QVERIFY(formats[17].Caps && !formats[16].Caps);
    QCOMPARE(formats[10].FontSize, formats[0].FontSize); // hidden text has no size of its own
    Area reopened;
    LoadRtfDocument(reopened.Edit, back);
    QCOMPARE(ShownRuns(reopened.Edit), ShownRuns(e));
}

// Qt's own plain text conversion turns a no-break space into a space and U+2028 into a newline,
// which would give "a b\nc\nd". Here both characters must survive, and only the boundary between
// blocks becomes a newline.
void TestRichFormats::copyKeepsEveryCharacter() {
    Area area;
    TRichEdit& e = area.Edit;
    e.SetContent([](QTextCursor& cursor) {
        cursor.insertText(QString::fromUtf16(u"a\u00A0b\u2028c"));
        cursor.insertBlock();
        cursor.insertText("d");
    });
    e.SelectAll();
    e.CopyToClipboard();
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf16(u"a\u00A0b\u2028c\nd"));
}

QTEST_MAIN(TestRichFormats)
#include "tst_rich_formats.moc"
