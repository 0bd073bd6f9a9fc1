#pragma once
// The RTF control words the reader acts on; every other word is skipped with its parameter.

#include <string_view>

namespace dz {

enum class RtfAction : unsigned char {
    // destinations
    SkipDestination, // text that is not part of the document (pictures, headers, tables of the
                     // format we do not model): skipped to the end of its group
    FontTable,
    ColorTable,
    TextDestination, // a group whose text is the document's (field results)
    ListLabel,       // a list item's label (\listtext, \pntext): text of the document
    Upr,             // {\upr{ansi form}{\*\ud{unicode form}}}: only the Unicode form counts
    Ud,
    // text
    Char, // a character of its own (\emdash, \bullet, ...)
    ParagraphBreak,
    SectionBreak,   // ends the paragraph unless one just ended
    FootnoteNumber, // a footnote's number where the text refers to it (the note is skipped)
    Tab,
    Cell,
    Row,
    Unicode,
    UnicodeSkip,
    Binary,
    // character formatting
    Plain,
    Font,
    FontSize,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    SuperScript,
    SubScript,
    NoSuperSub,
    Hidden,
    Caps,
    Color,
    BackColor,
    // paragraph formatting
    Pard,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    // document and tables
    Rtf,
    DefaultFont,
    CodePageAnsi,
    CodePageMac,
    CodePagePc,
    CodePagePca,
    AnsiCodePage,
    FontCharset,
    FontPitch,
    FontCodePage,
    Red,
    Green,
    Blue,
    // lists: their definitions, and a paragraph's list and level
    ListTable,
    ListOverrideTable,
    List,
    ListLevel,
    ListOverride,
    ListId,
    LevelText,
    LevelFormat,
    LevelStart,
    ParagraphList,
    ParagraphLevel,
};

struct RtfKeyword {
    RtfAction Action;
    char16_t Char; // for RtfAction::Char
};

// The entry for a control word (letters only), or nullptr for a word the reader ignores.
const RtfKeyword* FindRtfKeyword(std::string_view word);

} // namespace dz
