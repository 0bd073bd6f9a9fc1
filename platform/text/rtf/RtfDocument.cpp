/*
 * Builds and compares the document model: text, runs of character formats, and one paragraph
 * format per line. Append keeps the three in step and gets format numbers from FormatIndex, which
 * stores each format once. PlainTextDocument feeds Append through NormalizeLineEnds, since Append
 * counts only CR LF as a paragraph end.
 */
#include "platform/text/rtf/RtfDocument.h"

namespace dz {

bool RtfCharFormat::operator==(const RtfCharFormat& o) const {
    return FontName == o.FontName && FontCharset == o.FontCharset && FontPitch == o.FontPitch &&
           FontSize == o.FontSize && Bold == o.Bold && Italic == o.Italic &&
           Underline == o.Underline && StrikeOut == o.StrikeOut &&
           VerticalAlign == o.VerticalAlign && Hidden == o.Hidden && Caps == o.Caps &&
           Color == o.Color && BackColor == o.BackColor;
}

size_t qHash(const RtfCharFormat& f, size_t seed) {
    // Equal formats must hash alike, so this uses the same fields as operator==. The flags take
    // one bit each and the alignment sits above them: bold, italic and subscript give 1 | 2 | 128
    // = 131. An invalid colour counts as 1, which no rgb() value equals, as its alpha byte is
    // 0xFF.
    return qHashMulti(
        seed, f.FontName, f.FontCharset, f.FontPitch, f.FontSize,
        (f.Bold ? 1 : 0) | (f.Italic ? 2 : 0) | (f.Underline ? 4 : 0) | (f.StrikeOut ? 8 : 0) |
            (f.Hidden ? 16 : 0) | (f.Caps ? 32 : 0) | int(f.VerticalAlign) << 6,
        f.Color.isValid() ? f.Color.rgb() : 1u, f.BackColor.isValid() ? f.BackColor.rgb() : 1u);
}

void RtfDocument::Append(const QString& text, const RtfCharFormat& format) {
    if (text.isEmpty())
        return;
    const int start = int(Text.size());
    Text += text;
    // Pairs are sought in this piece alone, so a CR LF must not be split between two calls.
    for (qsizetype i = text.indexOf(QLatin1String("\r\n")); i >= 0;
         i = text.indexOf(QLatin1String("\r\n"), i + 2))
        Paragraphs.push_back(Paragraphs.empty() ? RtfParagraphFormat() : Paragraphs.back());
    if (!Runs.empty() && FormatOf(Runs.back()) == format) {
        Runs.back().Length += int(text.size());
        return;
    }
    Runs.push_back(RtfRun{start, int(text.size()), FormatIndex(format)});
}

int RtfDocument::FormatIndex(const RtfCharFormat& format) {
    // Only a change in size is noticed; entries of Formats must not be edited in place.
    if (LookupCovers != Formats.size()) {
        FormatLookup.clear();
        for (size_t i = Formats.size(); i-- > 0;) // the first of equal entries wins
            FormatLookup.insert(Formats[i], int(i));
        LookupCovers = Formats.size();
    }
    auto it = FormatLookup.constFind(format);
    if (it != FormatLookup.constEnd())
        return it.value();
    const int index = int(Formats.size());
    Formats.push_back(format);
    FormatLookup.insert(format, index);
    LookupCovers = Formats.size();
    return index;
}

bool RtfDocument::operator==(const RtfDocument& other) const {
    if (Text != other.Text || Paragraphs != other.Paragraphs || Runs.size() != other.Runs.size())
        return false;
    for (size_t i = 0; i < Runs.size(); ++i) {
        const RtfRun& a = Runs[i];
        const RtfRun& b = other.Runs[i];
        // Formats are compared by value, since the same format may have index 0 here and 2 there.
        if (a.Start != b.Start || a.Length != b.Length || FormatOf(a) != other.FormatOf(b))
            return false;
    }
    return true;
}

QString NormalizeLineEnds(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'\r') {
            if (i + 1 < n && p[i + 1].unicode() == u'\n') {
                // Steps over the LF so that it is not taken for a lone one; the pair is copied
                // later with the text around it.
                ++i;
                continue;
            }
        } else if (c != u'\n' && c != 0x2028 && c != 0x2029) {
            continue;
        }
        // A lone CR or LF, or a separator: copy what came before it, then a CR LF in its place.
        out.append(p + copied, i - copied);
        out.append(QLatin1String("\r\n"));
        copied = i + 1;
    }
    // Each replacement sets copied to at least 1, so 0 means that nothing changed.
    if (copied == 0)
        return text;
    out.append(p + copied, n - copied);
    return out;
}

RtfDocument PlainTextDocument(const QString& text, const RtfCharFormat& format) {
    RtfDocument doc;
    doc.Append(NormalizeLineEnds(text), format);
    return doc;
}

} // namespace dz
