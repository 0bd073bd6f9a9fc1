// Writing a document and reading it back gives the same document, over generated texts.

#include "platform/text/rtf/RtfReader.h"
#include "platform/text/rtf/RtfWriter.h"

#include <gtest/gtest.h>

#include <random>

using namespace dz;

namespace {

// A printable description of a document, so a failing case shows what differs.
std::string Describe(const RtfDocument& doc) {
    // Flags and colours appear only when set, so two descriptions match when the runs split the
    // text at the same places with the same listed formats.
    std::string out;
    for (const RtfRun& run : doc.Runs) {
        const RtfCharFormat& f = doc.FormatOf(run);
        out += "[" + f.FontName.toStdString() + "/" + std::to_string(f.FontCharset) + "/" +
               std::to_string(f.FontPitch) + " " + std::to_string(f.FontSize) +
               (f.Bold ? " b" : "") + (f.Italic ? " i" : "") + (f.Underline ? " u" : "") +
               (f.StrikeOut ? " s" : "") + (f.VerticalAlign == RtfVerticalAlign::Super ? " sup" : "") +
               (f.VerticalAlign == RtfVerticalAlign::Sub ? " sub" : "") + (f.Hidden ? " v" : "") +
               (f.Caps ? " caps" : "") +
               (f.Color.isValid() ? " c" + f.Color.name().toStdString() : "") +
               (f.BackColor.isValid() ? " bg" + f.BackColor.name().toStdString() : "") + "]" +
               doc.Text.mid(run.Start, run.Length).toStdString();
    }
    // Alignments go in as bare digits, one per paragraph, so the length of this tail also shows a
    // difference in paragraph count.
    out += " paragraphs:";
    for (const RtfParagraphFormat& p : doc.Paragraphs)
        out += std::to_string(int(p.Alignment));
    return out;
}

// Random formatted text: faces (Cyrillic, symbol and others), sizes, styles, scripts, hidden
// text, capitals, colours, Cyrillic, CJK, emoji, tabs, characters RTF escapes, empty paragraphs
// and paragraph alignment.
RtfDocument Generate(std::mt19937& rng) {
    static const QString Faces[] = {"Times New Roman", "Arial",          "Courier New", "",
                                    "Шрифт",           "MS Mincho 明朝", "A;B{c}\\d"};
    // Drawn apart from the face, so a name and a charset that do not belong together also have to
    // survive the trip.
    static const int Charsets[] = {204, 0, 1, 128, 2, 77};
    static const QString Pieces[] = {
        "plain words ",
        "Привет, мир ",
        "Ёё№€",
        "漢字かな ",
        "😀🎉",
        "\t",
        "\r\n",
        "\r\n\r\n",
        "{braces} \\back\\slash ",
        "a",
        " leading space",
        "digits 12345",
        "\u00A0\u00AD\u2011",
        "\u2014\u2018\u201C",
        "é ü ß",
        "\u0001",
        "?",
        "\uFFFD\uFEFF",
        "\uF061\uF0B7\uF020\uF000",
    };
    // Gives 0 to n - 1. The bounds 7 and 6 used below are the lengths of Faces and Charsets, so
    // adding an entry there means raising them too.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    RtfDocument doc;
    // Zero runs is a possible draw, which puts the empty document among the cases.
    const int runs = pick(12);
    for (int r = 0; r < runs; ++r) {
        RtfCharFormat f;
        f.FontName = Faces[pick(7)];
        f.FontCharset = Charsets[pick(6)];
        f.FontPitch = pick(3);
        // A third of the runs get size 0; the others get an even size from 8 (2 * 4) to 86 (2 *
        // 43).
        f.FontSize = pick(3) == 0 ? 0 : 2 * (4 + pick(40));
        f.Bold = pick(2);
        f.Italic = pick(2);
        f.Underline = pick(2);
        f.StrikeOut = pick(2);
        f.VerticalAlign = RtfVerticalAlign(pick(3));
        f.Hidden = pick(4) == 0;
        f.Caps = pick(4) == 0;
        if (pick(2))
            f.Color = QColor(pick(256), pick(256), pick(256));
        if (pick(3) == 0)
            f.BackColor = QColor(pick(256), pick(256), pick(256));
        QString text;
        // One to four pieces, none of them empty, so Append is not handed an empty text here.
        for (int k = 1 + pick(4); k > 0; --k)
            text += Pieces[pick(int(std::size(Pieces)))];
        doc.Append(text, f);
        // The alignment goes to the paragraph that is last once the run is in. A later run that
        // adds no line end can set it again.
        if (pick(3) == 0)
            doc.Paragraphs.back().Alignment = RtfAlignment(pick(4));
    }
    return doc;
}

} // namespace

TEST(RtfRoundTrip, WrittenDocumentsReadBackUnchanged) {
    // A fixed seed repeats the same documents on each run of a build. One generator feeds all the
    // cases, so case i can be reached only by generating those before it.
    std::mt19937 rng(20261217);
    for (int i = 0; i < 2000; ++i) {
        const RtfDocument doc = Generate(rng);
        const QByteArray rtf = WriteRtf(doc);
        const RtfDocument back = ReadRtf(rtf);
        // The description is compared first because its message shows what differs and the RTF
        // behind it; the equality below then covers whatever Describe does not print.
        ASSERT_EQ(Describe(back), Describe(doc)) << "case " << i << "\n" << rtf.toStdString();
        ASSERT_TRUE(back == doc) << "case " << i;
    }
}
