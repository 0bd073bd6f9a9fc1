/*
 * Converts between the RTF document model, one text with runs and paragraphs beside it, and the
 * blocks and fragments of the rich text area. Loading turns the model's formats into Qt formats
 * first, then walks the runs through a cursor and opens a new block at each CR LF. Saving walks
 * the blocks, appends their fragments and puts a CR LF between neighbours. The two directions are
 * not mirror images: loading leaves unstated properties unset, while saving fills them in from the
 * area's font and colour.
 */
#include "platform/text/rich/RichRtf.h"

#include "platform/text/rich/RichFormats.h"
#include "platform/text/rich/TRichEdit.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <unordered_map>

namespace dz {

namespace {

// RTF's character set and pitch of a face, which Qt's fonts do not carry: kept with the
// format so that a document read and written again keeps them.
constexpr int CharsetProperty = QTextFormat::UserProperty + 1;
constexpr int PitchProperty = QTextFormat::UserProperty + 2;
// The character set of the area's own font (Russian).
constexpr int AreaCharset = 204;

Qt::Alignment ToQt(RtfAlignment alignment) {
    switch (alignment) {
    case RtfAlignment::Center:
        return Qt::AlignHCenter;
    case RtfAlignment::Right:
        return Qt::AlignRight;
    case RtfAlignment::Justify:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

// The flags are tested one by one because a Qt alignment can carry further bits: AlignRight with
// AlignAbsolute still gives Right. What matches none of the three is Left.
RtfAlignment FromQt(Qt::Alignment alignment) {
    if (alignment & Qt::AlignHCenter)
        return RtfAlignment::Center;
    if (alignment & Qt::AlignRight)
        return RtfAlignment::Right;
    if (alignment & Qt::AlignJustify)
        return RtfAlignment::Justify;
    return RtfAlignment::Left;
}

QTextBlockFormat ToQt(const RtfParagraphFormat& paragraph) {
    QTextBlockFormat format;
    if (paragraph.Alignment != RtfAlignment::Left)
        format.setAlignment(ToQt(paragraph.Alignment));
    return format;
}

// Sets only what the run states. A property set here, even to a plain default, would count as the
// run's own in FromQt and would stop the text from following the area's font.
QTextCharFormat ToQt(const RtfCharFormat& rtf) {
    QTextCharFormat format;
    if (!rtf.FontName.isEmpty()) {
        format.setFontFamilies({rtf.FontName});
        format.setProperty(CharsetProperty, rtf.FontCharset);
        format.setProperty(PitchProperty, rtf.FontPitch);
        if (rtf.FontPitch == 1)
            format.setFontFixedPitch(true);
    }
    // RTF sizes are in half points: 25 becomes 12.5 points. Zero leaves the size to the area's
    // font.
    if (rtf.FontSize > 0)
        format.setFontPointSize(rtf.FontSize / 2.0);
    if (rtf.Bold)
        format.setFontWeight(QFont::Bold);
    if (rtf.Italic)
        format.setFontItalic(true);
    if (rtf.Underline)
        format.setFontUnderline(true);
    if (rtf.StrikeOut)
        format.setFontStrikeOut(true);
    if (rtf.Color.isValid())
        format.setForeground(rtf.Color);
    if (rtf.BackColor.isValid())
        format.setBackground(rtf.BackColor);
    if (rtf.VerticalAlign == RtfVerticalAlign::Super)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (rtf.VerticalAlign == RtfVerticalAlign::Sub)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (rtf.Caps)
        format.setFontCapitalization(QFont::AllUppercase);
    // Must come last: HideText puts the size and colour aside for UnhiddenFormat, so both have to
    // be in the format already.
    if (rtf.Hidden)
        HideText(format);
    return format;
}

// A run's format as it shows: its own properties over the area's font and colour. Hidden
// text is written with what it would show.
RtfCharFormat FromQt(const QTextCharFormat& areaFormat, const QFont& areaFont, const QColor& areaColor) {
    // Size and colour are read from the unhidden format, but the Hidden flag from the original
    // one, which still carries the mark.
    const QTextCharFormat format = UnhiddenFormat(areaFormat);
    RtfCharFormat rtf;
    rtf.Hidden = IsHiddenText(areaFormat);
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty()) {
        rtf.FontName = families.first();
        rtf.FontCharset = format.hasProperty(CharsetProperty) ? format.intProperty(CharsetProperty) : AreaCharset;
        rtf.FontPitch = format.hasProperty(PitchProperty) ? format.intProperty(PitchProperty)
                                                          : (format.fontFixedPitch() ? 1 : 0);
    } else {
        rtf.FontName = areaFont.family();
        rtf.FontCharset = AreaCharset;
        rtf.FontPitch = areaFont.fixedPitch() ? 1 : 0;
    }
    // A CSS pixel is 3/4 of a point.
    const double points = format.hasProperty(QTextFormat::FontPointSize)   ? format.fontPointSize()
                          : format.hasProperty(QTextFormat::FontPixelSize) ? format.intProperty(QTextFormat::FontPixelSize) * 0.75
                                                                           : areaFont.pointSizeF();
    // Back to half points: 12 points or 16 pixels both give 24, and 10.3 points round to 21. QFont
    // reports -1 points when its size was set in pixels; that is stored as 0, no size.
    rtf.FontSize = points > 0 ? qRound(points * 2) : 0;
    // From here on hasProperty tells a property switched off in the run from one it does not
    // mention: a run with normal weight stays normal even if the area's font is bold.
    rtf.Bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold
                                                           : areaFont.bold();
    rtf.Italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : areaFont.italic();
    // Qt can record an underline under either of these two properties, so both are looked for.
    rtf.Underline = format.hasProperty(QTextFormat::FontUnderline) || format.hasProperty(QTextFormat::TextUnderlineStyle)
                        ? format.fontUnderline()
                        : areaFont.underline();
    rtf.StrikeOut = format.hasProperty(QTextFormat::FontStrikeOut) ? format.fontStrikeOut() : areaFont.strikeOut();
    const QTextCharFormat::VerticalAlignment vertical = format.verticalAlignment();
    rtf.VerticalAlign = vertical == QTextCharFormat::AlignSuperScript ? RtfVerticalAlign::Super
                        : vertical == QTextCharFormat::AlignSubScript ? RtfVerticalAlign::Sub
                                                                      : RtfVerticalAlign::Baseline;
    rtf.Caps = format.hasProperty(QTextFormat::FontCapitalization)
                   ? format.fontCapitalization() == QFont::AllUppercase
                   : areaFont.capitalization() == QFont::AllUppercase;
    // A colour that cannot be seen is none.
    const QBrush foreground = format.foreground();
    rtf.Color = foreground.style() != Qt::NoBrush && foreground.color().alpha() != 0 ? foreground.color() : areaColor;
    const QBrush background = format.background();
    // Unlike the text colour, the background has no area colour to fall back on, so BackColor then
    // stays as constructed.
    if (background.style() != Qt::NoBrush && background.color().alpha() != 0)
        rtf.BackColor = background.color();
    return rtf;
}

} // namespace

void LoadRtfDocument(TRichEdit& edit, const RtfDocument& document) {
    edit.SetContent([&document](QTextCursor& cursor) {
        std::vector<QTextCharFormat> formats;
        formats.reserve(document.Formats.size());
        for (const RtfCharFormat& format : document.Formats)
            formats.push_back(ToQt(format));
        size_t paragraph = 0;
        // The cursor already stands in the first block, so its format is set here; later
        // paragraphs get theirs as their block is inserted.
        if (!document.Paragraphs.empty())
            cursor.setBlockFormat(ToQt(document.Paragraphs[0]));
        const QString& text = document.Text;
        const QStringView view(text);
        for (const RtfRun& run : document.Runs) {
            const QTextCharFormat& format = formats[size_t(run.Format)];
            int from = run.Start;
            const int end = run.Start + run.Length;
            // The LF of a line end whose CR closed the run before.
            if (from < end && from > 0 && text.at(from) == u'\n' && text.at(from - 1) == u'\r')
                ++from;
            // In "ab", CR, LF, "cd" with runs [0, 3) and [3, 6), the first run looks one character
            // past its end, finds the line end at 2, inserts "ab" and a block and moves on to 4.
            // The second run starts on the LF, steps over it and inserts "cd". Without the look
            // ahead and the skip the break would be missed or the LF inserted as text.
            while (from < end) {
                // A line end starting in this run, its LF possibly in the next one.
                const qsizetype found = view.mid(from, std::min<qsizetype>(end + 1, text.size()) - from).indexOf(u"\r\n");
                if (found < 0) {
                    cursor.insertText(text.mid(from, end - from), format);
                    break;
                }
                if (found > 0)
                    cursor.insertText(text.mid(from, found), format);
                ++paragraph;
                // Passing the run's format gives the new block its own character format, so an
                // empty line keeps it and SaveRtfDocument can read it back. Line ends beyond the
                // listed paragraphs get a default block format.
                cursor.insertBlock(paragraph < document.Paragraphs.size() ? ToQt(document.Paragraphs[paragraph])
                                                                        : QTextBlockFormat(),
                                   format);
                from += int(found) + 2;
            }
        }
    });
}

RtfDocument SaveRtfDocument(const TRichEdit& edit) {
    RtfDocument document;
    const QFont areaFont = edit.Font();
    const QColor areaColor = ColorToQColor(edit.FontColor());
    // Formats are converted once each, by the document's own format index.
    std::unordered_map<int, RtfCharFormat> converted;
    // Fragments and blocks number their formats in the same document-wide list, so one map serves
    // both. The returned reference stays good while the map grows, since unordered_map does not
    // move its elements.
    auto rtfFormat = [&](const QTextCharFormat& format, int index) -> const RtfCharFormat& {
        auto it = converted.find(index);
        if (it == converted.end())
            it = converted.emplace(index, FromQt(format, areaFont, areaColor)).first;
        return it->second;
    };
    const QTextDocument* doc = edit.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Writes to the newest paragraph of the model, so it relies on one being there for the
        // first block and on the CR LF appended below having opened the next. The last block
        // appends no line end, so no empty paragraph trails the text.
        document.Paragraphs.back().Alignment = FromQt(block.blockFormat().alignment());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            document.Append(fragment.text(), rtfFormat(fragment.charFormat(), fragment.charFormatIndex()));
        }
        // The line end carries the format the break was made in, which the next block keeps.
        if (const QTextBlock next = block.next(); next.isValid())
            document.Append(QStringLiteral("\r\n"), rtfFormat(next.charFormat(), next.charFormatIndex()));
    }
    return document;
}

} // namespace dz
