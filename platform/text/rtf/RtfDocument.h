#pragma once
// The document model the rich text area streams in and out: the whole text, the character
// formats that cover it in runs, and one paragraph format per paragraph. No widgets here.
//
//   RtfDocument doc = ReadRtf(bytes);      // RtfReader.h: RTF, or plain text as a fallback
//   QByteArray out = WriteRtf(doc);        // RtfWriter.h: a complete RTF document
//
// Text: paragraphs are separated by CR LF ("\r\n"); the last paragraph has no line end of its
// own. A text ending in "\r\n" therefore ends with an empty paragraph. Tabs are '\t'. Any
// other character may appear, surrogate pairs included.
//
// Runs: consecutive, in text order, together covering the whole text (an empty text has no
// runs); each names its format by index into Formats. Adjacent runs have different formats.
// A line end's two characters belong to a run like any other characters.
//
// Paragraphs: exactly one entry per paragraph, i.e. the number of "\r\n" in Text plus one.

#include <QColor>
#include <QHash>
#include <QString>

#include <vector>

namespace dz {

// Where a run stands against the line: raised and smaller (\super), lowered and smaller (\sub).
enum class RtfVerticalAlign : unsigned char { Baseline, Super, Sub };

struct RtfCharFormat {
    // Font face; empty means "the text area's own font".
    QString FontName;
    // The face's character set (0 ANSI, 1 default, 204 Russian, ...), as RTF's \fcharset.
    int FontCharset = 1;
    // The face's pitch: 0 default, 1 fixed, 2 variable, as RTF's \fprq.
    int FontPitch = 0;
    // Size in half points (24 is 12 pt); 0 means "the text area's own size".
    int FontSize = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    RtfVerticalAlign VerticalAlign = RtfVerticalAlign::Baseline;
    // Hidden text (\v): part of the text, not shown.
    bool Hidden = false;
    // Shown in capitals (\caps); the characters keep their case.
    bool Caps = false;
    // Text colour; invalid means automatic (the text area's own colour).
    QColor Color;
    // Character background (highlight); invalid means none.
    QColor BackColor;

    bool operator==(const RtfCharFormat& other) const;
    bool operator!=(const RtfCharFormat& other) const { return !(*this == other); }
};

size_t qHash(const RtfCharFormat& format, size_t seed = 0);

enum class RtfAlignment { Left, Center, Right, Justify };

struct RtfParagraphFormat {
    RtfAlignment Alignment = RtfAlignment::Left;

    bool operator==(const RtfParagraphFormat& other) const { return Alignment == other.Alignment; }
    bool operator!=(const RtfParagraphFormat& other) const { return !(*this == other); }
};

struct RtfRun {
    int Start = 0;  // offset into Text
    int Length = 0; // at least 1
    int Format = 0; // index into RtfDocument::Formats
};

struct RtfDocument {
    QString Text;
    std::vector<RtfCharFormat> Formats; // each distinct format once, in order of first use
    std::vector<RtfRun> Runs;
    std::vector<RtfParagraphFormat> Paragraphs{RtfParagraphFormat()};

    const RtfCharFormat& FormatOf(const RtfRun& run) const { return Formats[size_t(run.Format)]; }

    // Appends text in the given format, extending the last run when the format is the same.
    // Every "\r\n" in the text starts a paragraph formatted like the one before it; set
    // Paragraphs.back() to format the paragraph being built.
    void Append(const QString& text, const RtfCharFormat& format);

    // Same text, the same format at every character and the same paragraph formats, however
    // the formats table happens to be ordered.
    bool operator==(const RtfDocument& other) const;
    bool operator!=(const RtfDocument& other) const { return !(*this == other); }

    // The index of a format in Formats, added when missing. Formats is meant to only grow.
    int FormatIndex(const RtfCharFormat& format);

private:
    QHash<RtfCharFormat, int> FormatLookup; // rebuilt whenever Formats grew behind its back
    size_t LookupCovers = 0;                // how many entries of Formats it has seen
};

// A document holding text in one format; lone CR, lone LF and the line and paragraph
// separators (U+2028, U+2029) are taken as CR LF.
RtfDocument PlainTextDocument(const QString& text, const RtfCharFormat& format = RtfCharFormat());

// Makes every lone CR, every lone LF and every U+2028 and U+2029 a CR LF: each line of the
// rich text area is a paragraph of its own, as RTF's \line and \par make one.
QString NormalizeLineEnds(const QString& text);

} // namespace dz
