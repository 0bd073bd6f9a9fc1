// Reading RTF as word processors write it, the plain-text fallback, and hostile input.

#include "platform/text/rtf/RtfReader.h"

#include "platform/base/TextCodec.h"

#include <gtest/gtest.h>

#include <QFile>

// Failures show texts as text.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace dz;

namespace {

// Reads the bytes of a fixture. A missing file is reported, but the test goes on with an empty
// array, so a text mismatch may follow the first message.
QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(DADODEZ_TEST_DATA "/rtf/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return file.readAll();
}

// The format at a text offset.
const RtfCharFormat& FormatAt(const RtfDocument& doc, int offset) {
    // A run covers Start up to but not including Start + Length: Start 3 and Length 2 cover
    // offsets 3 and 4. Offsets count UTF-16 units, and a line end takes two of them.
    for (const RtfRun& run : doc.Runs)
        if (offset >= run.Start && offset < run.Start + run.Length)
            return doc.FormatOf(run);
    // Static, because a reference to it is returned and a plain local would be gone by then.
    static const RtfCharFormat none;
    ADD_FAILURE() << "no run covers offset " << offset;
    return none;
}

// Runs cover the text in order; one paragraph entry per line end plus one.
void ExpectWellFormed(const RtfDocument& doc) {
    int next = 0;
    for (const RtfRun& run : doc.Runs) {
        // No gap and no overlap: a run starts where the one before it ended, the first one at 0.
        EXPECT_EQ(run.Start, next);
        EXPECT_GT(run.Length, 0);
        // The cast turns a negative index into a huge one, so one check covers both ends of the
        // range. A failing ASSERT leaves only this helper; the calling test goes on.
        ASSERT_LT(size_t(run.Format), doc.Formats.size());
        next = run.Start + run.Length;
    }
    // An empty document passes without runs, since next is still 0, but it must have one paragraph
    // entry.
    EXPECT_EQ(next, doc.Text.size());
    EXPECT_EQ(doc.Paragraphs.size(), size_t(doc.Text.count(QLatin1String("\r\n")) + 1));
}

// One input and the text it must give. Input holds bytes, as a file would; a literal turned into
// it ends at its first zero byte, so a case that needs a zero inside has to pass the length.
struct TextCase {
    const char* Name;
    QByteArray Input;
    QString Expected;
};

// Checks the text of each case and then its runs and paragraphs, so a table that is only about
// text tests the structure as well. The trace puts the name of the case into a failure message.
void ExpectTexts(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const RtfDocument doc = ReadRtf(c.Input);
        EXPECT_EQ(doc.Text, c.Expected);
        ExpectWellFormed(doc);
    }
}

} // namespace

TEST(RtfReader, FixturesGiveTheirText) {
    struct FixtureCase {
        const char* File;
        QString Expected;
    };
    const FixtureCase cases[] = {
        {"cyrillic_ansicpg1251.rtf", QStringLiteral(u"Привет, мир!\r\n№ 5 — «ел»")},
        {"unicode_uc.rtf", QStringLiteral(u"café При €— 漢 x😀 \uFFFD")},
        {"nested_pict_field.rtf", QStringLiteral(u"ABCD see link here.\r\n end")},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.File);
        const RtfDocument doc = ReadRtf(Fixture(c.File));
        EXPECT_EQ(doc.Text, c.Expected);
        ExpectWellFormed(doc);
    }
}

// Written by LibreOffice Writer and AbiWord (converted from the same small HTML page).
TEST(RtfReader, WordProcessorFixtures) {
    struct PeerCase {
        const char* File;
        QString Expected;
    };
    // Both come from one page, yet AbiWord's text has an empty paragraph before the last line and
    // line ends after it, so each file needs its own expected text. The formats below are the same
    // for both.
    const PeerCase cases[] = {
        {"libreoffice_writer.rtf",
         QStringLiteral(u"Plain bold italic underlined struck red marked.\r\n"
                        u"Привет, мир — «ёлка» № 5\r\n漢字 かな 😀 € tab: end\r\n"
                        u"Last {braces} and \\backslash\\")},
        {"abiword.rtf", QStringLiteral(u"Plain bold italic underlined struck red marked.\r\n"
                                       u"Привет, мир — «ёлка» № 5\r\n漢字 かな😀  € tab: end\r\n\r\n"
                                       u"Last {braces} and \\backslash\\\r\n\r\n")},
    };
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.File);
        const RtfDocument doc = ReadRtf(Fixture(c.File));
        EXPECT_EQ(doc.Text, c.Expected);
        ExpectWellFormed(doc);
        // Format at the first place the word occurs. A word missing from the text gives offset -1,
        // which no run covers, so FormatAt reports it.
        auto at = [&](const char16_t* word) {
            return FormatAt(doc, int(doc.Text.indexOf(QString::fromUtf16(word))));
        };
        EXPECT_EQ(at(u"Plain").FontName, QStringLiteral("Liberation Serif"));
        EXPECT_FALSE(at(u"Plain").Bold);
        EXPECT_TRUE(at(u"bold").Bold);
        EXPECT_TRUE(at(u"italic").Italic);
        EXPECT_TRUE(at(u"underlined").Underline);
        EXPECT_TRUE(at(u"struck").StrikeOut);
        EXPECT_EQ(at(u"red").Color, QColor(255, 0, 0));
        EXPECT_EQ(at(u"marked").BackColor, QColor(255, 255, 0));
        EXPECT_EQ(at(u"Привет").FontName, QStringLiteral("Courier New"));
        // ASSERT rather than EXPECT, because the next lines index the paragraphs.
        ASSERT_GE(doc.Paragraphs.size(), 3u);
        EXPECT_EQ(doc.Paragraphs[0].Alignment, RtfAlignment::Left);
        EXPECT_EQ(doc.Paragraphs[1].Alignment, RtfAlignment::Center);
    }
}

TEST(RtfReader, FontsSizesStylesAndColoursOfTheFixture) {
    const RtfDocument doc = ReadRtf(Fixture("cyrillic_ansicpg1251.rtf"));
    const RtfCharFormat& plain = FormatAt(doc, 0);
    EXPECT_EQ(plain.FontName,
              QStringLiteral("Arial CYR")); // the {\*\fname} alternative is not the name
    EXPECT_EQ(plain.FontCharset, 204);
    // RTF gives font sizes in half-points, so 20 is 10 points.
    EXPECT_EQ(plain.FontSize, 20);
    EXPECT_FALSE(plain.Bold);
    EXPECT_FALSE(plain.Color.isValid());
    // The text begins with "Привет, мир!": "мир" takes offsets 8 to 10, the exclamation mark is
    // 11, CR LF are 12 and 13, and the second line starts at 14.
    EXPECT_TRUE(FormatAt(doc, 8).Bold); // "мир"
    EXPECT_FALSE(FormatAt(doc, 11).Bold);
    EXPECT_EQ(FormatAt(doc, 14).Color, QColor(255, 0, 0)); // "№"
}

TEST(RtfReader, CharacterFormattingAndTheirOffForms) {
    // Each letter is the first one under the words just before it, so its offset says what is
    // tested: a is 0, h is 7, p is 15, and q is 18 because CR LF comes between. Colour numbers
    // count from the empty first entry of the table, so \cf1 is (1, 2, 3) and \cb2 is (200, 100,
    // 50).
    const RtfDocument doc = ReadRtf(
        "{\\rtf1\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset0\\fprq1 Courier New;}{\\f1 Arial;}}"
        "{\\colortbl;\\red1\\green2\\blue3;\\red200\\green100\\blue50;}"
        "\\f1\\fs30 a\\b b\\i c\\ul d\\strike e\\cf1 f\\cb2 g\\highlight1 h"
        "\\b0 i\\i0 j\\ulnone k\\strike0 l\\ul\\ul0 m\\plain n{\\f0\\b o}p\\qc\\par\\pard q}");
    EXPECT_EQ(doc.Text, QStringLiteral("abcdefghijklmnop\r\nq"));
    const RtfCharFormat& a = FormatAt(doc, 0);
    EXPECT_EQ(a.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(a.FontSize, 30);
    const RtfCharFormat& h = FormatAt(doc, 7);
    // Styles add up: by h, all that was switched on at b, c, d and e is still in force.
    EXPECT_TRUE(h.Bold && h.Italic && h.Underline && h.StrikeOut);
    EXPECT_EQ(h.Color, QColor(1, 2, 3));
    // \highlight1 takes the place of the \cb2 that still coloured g.
    EXPECT_EQ(h.BackColor, QColor(1, 2, 3));
    EXPECT_EQ(FormatAt(doc, 6).BackColor, QColor(200, 100, 50));
    const RtfCharFormat& l = FormatAt(doc, 11);
    EXPECT_FALSE(l.Bold || l.Italic || l.Underline || l.StrikeOut);
    EXPECT_FALSE(FormatAt(doc, 12).Underline); // \ul0
    const RtfCharFormat& n = FormatAt(doc, 13);
    RtfCharFormat deff; // \plain: \deff0 and nothing else
    deff.FontName = QStringLiteral("Courier New");
    deff.FontCharset = 0;
    deff.FontPitch = 1;
    // \f1 was in force before, so Courier New shows that \plain goes back to the \deff0 font with
    // its charset and pitch, besides dropping the styles, the size and the colours.
    EXPECT_EQ(n, deff);
    EXPECT_TRUE(FormatAt(doc, 14).Bold);
    EXPECT_FALSE(FormatAt(doc, 15).Bold); // the group's formatting ended with it
    ASSERT_EQ(doc.Paragraphs.size(), 2u);
    // \qc stands after the text but before \par, and so it still aligns the whole paragraph. \pard
    // then sets the alignment back for q.
    EXPECT_EQ(doc.Paragraphs[0].Alignment, RtfAlignment::Center);
    EXPECT_EQ(doc.Paragraphs[1].Alignment, RtfAlignment::Left);
}

TEST(RtfReader, ScriptsHiddenTextAndCapitals) {
    // One letter for each state again, a at 0 to p at 15. Scripts, hidden text and capitals are
    // each ended in three ways: by the end of a group, by the control word that switches them off,
    // and by \plain.
    const RtfDocument doc = ReadRtf("{\\rtf1 a{\\super b}c\\sub d\\super e\\nosupersub f"
                                    "{\\v g}h\\v i\\v0 j{\\caps k}l\\caps m\\caps0 n"
                                    "\\super\\v\\caps o\\plain p}");
    EXPECT_EQ(doc.Text, QStringLiteral("abcdefghijklmnop"));
    ExpectWellFormed(doc);
    const auto vertical = [&doc](int at) { return FormatAt(doc, at).VerticalAlign; };
    EXPECT_EQ(vertical(0), RtfVerticalAlign::Baseline);
    EXPECT_EQ(vertical(1), RtfVerticalAlign::Super);
    EXPECT_EQ(vertical(2), RtfVerticalAlign::Baseline); // the group ended
    EXPECT_EQ(vertical(3), RtfVerticalAlign::Sub);
    EXPECT_EQ(vertical(4), RtfVerticalAlign::Super);
    EXPECT_EQ(vertical(5), RtfVerticalAlign::Baseline);
    const std::vector<bool> hidden{FormatAt(doc, 6).Hidden, FormatAt(doc, 7).Hidden,
                                   FormatAt(doc, 8).Hidden, FormatAt(doc, 9).Hidden};
    // Letters g to j. Hidden text stays in doc.Text and is only marked, so offsets after it do not
    // shift.
    EXPECT_EQ(hidden, (std::vector<bool>{true, false, true, false}));
    const std::vector<bool> caps{FormatAt(doc, 10).Caps, FormatAt(doc, 11).Caps,
                                 FormatAt(doc, 12).Caps, FormatAt(doc, 13).Caps};
    EXPECT_EQ(caps, (std::vector<bool>{true, false, true, false}));
    const RtfCharFormat& o = FormatAt(doc, 14);
    EXPECT_TRUE(o.VerticalAlign == RtfVerticalAlign::Super && o.Hidden && o.Caps);
    // The document has no font table and no \deff, so what \plain goes back to is the default
    // format.
    EXPECT_EQ(FormatAt(doc, 15), RtfCharFormat()); // \plain ends them all
}

TEST(RtfReader, ControlWordsSymbolsAndDestinations) {
    // A list label comes from \listtext or \pntext if that holds more than a tab, else from the
    // list's levels. Under \ls1, a gets "1.", b and c one level down "1.a)" and "1.b)", and d goes
    // on with "2."; e, with an empty label, gets "3.", while f keeps its own "x.". \ls3 has levels
    // only in its override, which counts in small Roman numerals from 3, hence "iii.". Symbol-font
    // bullets become ordinary characters in labels only; in the body B7 stays U+F0B7.
    ExpectTexts({
        {"line breaks", "{\\rtf1 a\\par b\\line c\\page d\\\r\ne\\tab f}",
         QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\tf")},
        {"literal line ends are not text", "{\\rtf1 a\r\nb\rc\nd}", QStringLiteral("abcd")},
        {"symbols", "{\\rtf1 \\{\\}\\\\\\~\\-\\_\\emdash\\endash\\bullet\\lquote\\rdblquote}",
         QStringLiteral(u"{}\\\u00A0\u00AD\u2011\u2014\u2013\u2022\u2018\u201D")},
        {"unknown words and their parameters are skipped",
         "{\\rtf1 a\\foo b\\bar-12 c\\baz123d\\qux e}", QStringLiteral("abcde")},
        {"ignorable destinations", "{\\rtf1 a{\\*\\mystery b{c}}d{\\*\\fldinst e}f}",
         QStringLiteral("adf")},
        {"header, footer, footnote, comment",
         "{\\rtf1 a{\\header b}{\\footerl c}{\\footnote d}"
         "{\\annotation e}{\\*\\atnid f}g}",
         QStringLiteral("ag")},
        {"a footnote's number stays where the text refers to it",
         "{\\rtf1 a{\\super\\chftn{\\*\\footnote\\chftn b}} c{\\chftn}{\\footnote\\chftn d}}",
         QStringLiteral("a1 c2")},
        {"unicode skips", "{\\rtf1\\uc1 \\u1071?{\\uc0 \\u1071}\\u1071\\'3f {\\uc3\\u1071 abc}d}",
         QStringLiteral(u"ЯЯЯ Яd")},
        {"skipped characters stop at a group end", "{\\rtf1\\uc5 \\u1071{x}y}",
         QStringLiteral(u"Яxy")},
        {"table cells and rows", "{\\rtf1 a\\cell b\\cell\\row c\\cell d\\cell\\row}",
         QStringLiteral("a\tb\r\nc\td")},
        {"a format that got no text before a row's end starts no run",
         "{\\rtf1\\ansi\\ansicpg932 a\\cell{\\b\\'81}\\row\\i b}", QStringLiteral("a\r\nb")},
        {"field keeps its result", "{\\rtf1 {\\field{\\fldinst PAGE}{\\fldrslt 7}} x}",
         QStringLiteral("7 x")},
        {"list text stays", "{\\rtf1 {\\listtext\\'b7\\tab}item}", QStringLiteral(u"·\titem")},
        {"list labels: symbol-font bullets become the characters they show",
         "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset2 Symbol;}{\\f2\\fcharset2 "
         "Wingdings;}{\\f3\\fcharset0 Courier New;}}\\f0"
         "{\\listtext\\f1\\'b7\\tab}a\\par{\\listtext\\f2\\u-3929\\'a7\\tab}b\\par"
         "{\\listtext\\f3 o\\tab}c\\par{\\pntext\\f1\\'b7\\tab}d\\par{\\pntext 2.\\tab}e\\par"
         "{\\listtext\\f2\\'fc\\tab}f{\\f1\\'b7}}",
         QStringLiteral(u"•\ta\r\n▪\tb\r\n◦\tc\r\n•\td\r\n2.\te\r\n✓\tf\uF0B7")},
        {"list items without labels are labelled as their list's levels say",
         "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f3\\fcharset2 Symbol;}}"
         "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
         "{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'04\\'00.\\'01);}}"
         "\\listid7}{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f3}\\listid8}}"
         "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}{\\listoverride\\listid8\\ls2}"
         "{\\listoverride\\levelnfc2\\levelstartat3{\\leveltext\\'02\\'00.;}\\ls3}}"
         "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl1 c\\par\\pard\\ls1 d\\par"
         "\\pard\\ls1{\\listtext\\tab}e\\par{\\listtext x.\\tab}\\pard\\ls1 f\\par\\pard\\ls2 g\\par"
         "\\pard\\ls3 h\\par\\pard i}",
         QStringLiteral(u"1.\ta\r\n1.a)\tb\r\n1.b)\tc\r\n2.\td\r\n3.\te\r\nx.\tf\r\n•\tg\r\niii.\th\r\ni")},
        {"line and paragraph separators end a paragraph",
         "{\\rtf1 a\\u8232?b\\u8233?c\\sect d\\par\\sect e\\sect}",
         QStringLiteral("a\r\nb\r\nc\r\nd\r\ne")},
        {"the area's frame marks are not text", "{\\rtf1 a\\u-560?b\\u-559?c}",
         QStringLiteral(u"a\uFFFDb\uFFFDc")},
        {"upr reads its Unicode form", "{\\rtf1 {\\upr{ansi}{\\*\\ud{uni}}}!}",
         QStringLiteral("uni!")},
        {"a character given as \\u10 ends a paragraph", "{\\rtf1 a\\u10?b\\u13\\u10 c}",
         QStringLiteral("a\r\nb\r\nc")},
    });
}

TEST(RtfReader, CodePagesOfDocumentAndFonts) {
    // The byte C0 is read in three ways: charset 204 makes it А, charset 161 makes it ΐ, and \f2,
    // which the font table lacks, falls back to the document's code page 1252 and gives À. \cpg
    // wins over the charset, so E1 is α where \fcharset0 alone would give á.
    ExpectTexts({
        {"\\ansicpg1251", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1\\'e2}", QStringLiteral(u"Абв")},
        {"no code page given: the editor's own", "{\\rtf1\\ansi \\'c0}", QStringLiteral(u"А")},
        {"\\ansicpg1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", QStringLiteral(u"café")},
        {"a font's charset over the document's code page",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset161 B;}}"
         "\\f0\\'c0\\f1\\'c0\\f2\\'c0}",
         QStringLiteral(u"АΐÀ")},
        {"8-bit bytes as they stand", "{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8}",
         QStringLiteral(u"При")},
        {"a font's \\cpg over its charset",
         "{\\rtf1{\\fonttbl{\\f0\\fcharset0\\cpg1253 A;}}\\f0\\'e1}", QStringLiteral(u"α")},
    });
    // One-line documents in one font: its \fcharset first, then \ansicpg, then Windows-1251.
    struct CharsetCase {
        int Charset;   // -1: the font names none
        int AnsiCodePage; // 0: the document names none
        const char* Body;
        QString Expected;
    };
    const CharsetCase cases[] = {
        {0, 0, "caf\\'e9", QStringLiteral(u"café")},
        {0, 1251, "caf\\'e9", QStringLiteral(u"café")},
        {-1, 0, "caf\\'e9", QStringLiteral(u"cafй")},
        {1, 1252, "caf\\'e9", QStringLiteral(u"café")},
        {1, 0, "\\'cf\\'f0\\'e8", QStringLiteral(u"При")},
        {204, 1252, "\\'cf\\'f0\\'e8", QStringLiteral(u"При")},
        {238, 1252, "\\'a3\\'f3d\\'9f", QStringLiteral(u"Łódź")},
        {161, 0, "\\'ca\\'e1\\'eb\\'e7", QStringLiteral(u"Καλη")},
        {162, 0, "\\'dd\\'fe\\'f0", QStringLiteral(u"İşğ")},
        {177, 0, "\\'f9\\'ec\\'e5\\'ed", QStringLiteral(u"שלום")},
        {178, 0, "\\'e3\\'d1\\'cd\\'c8\\'c7", QStringLiteral(u"مرحبا")},
        {186, 0, "\\'e0\\'e8\\'e6", QStringLiteral(u"ąčę")},
        {163, 0, "Vi\\'eat", QStringLiteral(u"Viêt")},
        {222, 0, "\\'a1\\'d2", QStringLiteral(u"กา")},
        {77, 0, "Caf\\'8e \\'d2x\\'d3 \\'a5", QStringLiteral(u"Café “x” •")},
        {89, 1252, "\\'8f\\'f0\\'e8", QStringLiteral(u"При")},
        {1, 10000, "\\'8e", QStringLiteral(u"é")},
        {128, 0, "\\'83\\'5c\\'83A \\'95\\'5c", QStringLiteral(u"ソア 表")},
        {78, 0, "\\'82\\'a0", QStringLiteral(u"あ")},
        {134, 1252, "\\'d6\\'d0\\'ce\\'c4", QStringLiteral(u"中文")},
        {136, 0, "\\'a4\\'a4\\'a4\\'e5", QStringLiteral(u"中文")},
        {129, 0, "\\'c7\\'d1\\'b1\\'b9", QStringLiteral(u"한국")},
        {2, 1251, "a\\'b7 b", QStringLiteral(u"\uF061\uF0B7\uF020\uF062")},
        {2, 0, "\\u945\\'61\\tab x", QStringLiteral(u"α\t\uF078")},
    };
    for (const CharsetCase& c : cases) {
        QByteArray rtf = "{\\rtf1\\ansi";
        if (c.AnsiCodePage)
            rtf += "\\ansicpg" + QByteArray::number(c.AnsiCodePage);
        rtf += "{\\fonttbl{\\f0";
        // Charset 0 has to be written out, since it picks a code page; only -1 leaves the word
        // away.
        if (c.Charset >= 0)
            rtf += "\\fcharset" + QByteArray::number(c.Charset);
        rtf += " F;}}\\f0 " + QByteArray(c.Body) + "}";
        // These cases have no names, so the document built for one serves as its trace.
        SCOPED_TRACE(rtf.toStdString());
        EXPECT_EQ(ReadRtf(rtf).Text, c.Expected);
    }
}

// Plain text is read as the plain-text editor reads it; a byte-order mark says how, and is
// no part of the text.
TEST(RtfReader, PlainTextEncodings) {
    const std::u16string text = u"Привет, мир!\r\nHello, world.\r\n";
    const std::string utf16le = EncodeText(text, TextEncoding::Utf16LE);
    const std::string utf16be = EncodeText(text, TextEncoding::Utf16BE);
    const std::string utf8 = EncodeText(text, TextEncoding::Utf8);
    // These bytes are not valid UTF-8: CF would need a byte from 80 to BF after it, and F0
    // follows. That is what lets the reader tell them from the unmarked UTF-8 case.
    const std::string cp1251 = EncodeText(text, TextEncoding::Windows1251);
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"UTF-16 LE with its mark", "\xFF\xFE" + utf16le},
        {"UTF-16 LE without a mark", utf16le},
        {"UTF-16 BE with its mark", "\xFE\xFF" + utf16be},
        {"UTF-16 BE without a mark", utf16be},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-8 without a mark", utf8},
        {"Windows-1251", cp1251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // fromStdString keeps the length, so the zero byte that UTF-16 has in each Latin letter
        // does not end the input.
        const RtfDocument doc = ReadRtf(QByteArray::fromStdString(c.Bytes));
        EXPECT_EQ(doc.Text, QString::fromStdU16String(text));
        ExpectWellFormed(doc);
    }
    // A mark before an RTF document does not make it text.
    EXPECT_EQ(ReadRtf("\xEF\xBB\xBF{\\rtf1 {\\b bold}}").Text, QStringLiteral("bold"));
    // The only text is bold, so its format comes first in the table: the plain format in force
    // before it got no text and has no entry.
    EXPECT_TRUE(ReadRtf("\xEF\xBB\xBF{\\rtf1 {\\b bold}}").Formats.front().Bold);
}

TEST(RtfReader, PlainTextFallback) {
    // Input that opens as RTF but breaks off before giving any text comes back as its own source,
    // so the user sees what the file holds. A closed {\rtf1} is a complete empty document and
    // gives an empty text instead. \rtfx is a different control word, so that input is plain text
    // from its first brace.
    ExpectTexts({
        {"not RTF: lone CR and LF become CR LF", "one\ntwo\rthree\r\nfour",
         QStringLiteral("one\r\ntwo\r\nthree\r\nfour")},
        {"line and paragraph separators end a line, as in RTF", "one\xE2\x80\xA8two\xE2\x80\xA9three",
         QStringLiteral("one\r\ntwo\r\nthree")},
        {"UTF-8", "\xd0\x9f\xd1\x80\xd0\xb8", QStringLiteral(u"При")},
        {"not UTF-8: Windows-1251", "\xcf\xf0\xe8", QStringLiteral(u"При")},
        {"empty", "", QString()},
        {"{\\rtf alone", "{\\rtf", QStringLiteral("{\\rtf")},
        {"{\\rtf1 broken before any text", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24",
         QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24")},
        {"a longer word is not the RTF header", "{\\rtfx hello}", QStringLiteral("{\\rtfx hello}")},
        {"an empty RTF document is not a failure", "{\\rtf1}", QString()},
    });
    // A line end does not split a run: x, CR, LF and y are one run of 4 characters over two
    // paragraphs.
    const RtfDocument plain = ReadRtf("x\ny");
    ASSERT_EQ(plain.Runs.size(), 1u);
    EXPECT_EQ(plain.FormatOf(plain.Runs[0]), RtfCharFormat());
    EXPECT_EQ(plain.Paragraphs.size(), 2u);
}

// Broken and hostile input: never a crash or a hang, and what was read up to the break stays.
TEST(RtfReader, MalformedInput) {
    // A reader that called itself for each brace could run out of stack here. The b at the deepest
    // level must still come through, and c shows that the closing braces were matched one for one.
    const QByteArray deep =
        "{\\rtf1 a" + QByteArray(100000, '{') + "b" + QByteArray(100000, '}') + "c}";
    const QByteArray deepUnclosed = "{\\rtf1 a" + QByteArray(100000, '{') + "b";
    // Comparing each new font with all those before it would take about 20 billion steps, so a
    // slow font table shows up here as a test that hardly ends. The last font is the one selected.
    const QByteArray manyFonts = [] {
        QByteArray s = "{\\rtf1{\\fonttbl";
        for (int i = 0; i < 200000; ++i)
            s += "{\\f" + QByteArray::number(i) + " F;}";
        return s + "}\\f199999 x}";
    }();
    ExpectTexts({
        {"unbalanced: a group left open", "{\\rtf1 abc{\\b def", QStringLiteral("abcdef")},
        {"unbalanced: too many closing braces", "{\\rtf1 abc}}}def", QStringLiteral("abc")},
        {"truncated inside a control word", "{\\rtf1 abc\\pa", QStringLiteral("abc")},
        {"truncated after a backslash", "{\\rtf1 abc\\", QStringLiteral("abc")},
        {"truncated inside \\'h", "{\\rtf1 abc\\'c", QStringLiteral("abc")},
        {"a broken \\'h", "{\\rtf1 a\\'zzb}", QStringLiteral("azzb")},
        {"truncated inside the font table", "{\\rtf1 x{\\fonttbl{\\f0 Ari", QStringLiteral("x")},
        {"100,000 nested groups", deep, QStringLiteral("abc")},
        {"100,000 nested groups never closed", deepUnclosed, QStringLiteral("ab")},
        {"a huge \\u", "{\\rtf1 a\\u-99999999999?b}", QStringLiteral(u"a\uFFFDb")},
        {"a huge \\uc", "{\\rtf1 a{\\uc99999999999\\u1071 bcd}e}", QStringLiteral(u"aЯe")},
        {"a huge parameter", "{\\rtf1 a\\fs99999999999999999999 b}", QStringLiteral("ab")},
        {"\\bin past the end", "{\\rtf1 a\\bin999999 bcd}", QStringLiteral("a")},
        {"\\bin with a negative length", "{\\rtf1 a\\bin-5 bcd}", QStringLiteral("abcd")},
        {"200,000 fonts", manyFonts, QStringLiteral("x")},
        {"zero bytes", QByteArray("{\\rtf1 a\0b}", 11), QStringLiteral("ab")},
    });
}
