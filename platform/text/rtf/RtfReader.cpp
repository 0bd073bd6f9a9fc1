#include "platform/text/rtf/RtfReader.h"

#include "platform/base/TextCodec.h"
#include "platform/text/rtf/RtfCodePages.h"
#include "platform/text/rtf/RtfErrors.h"
#include "platform/text/rtf/RtfKeywords.h"
#include "platform/text/rtf/RtfLists.h"

#include <QHash>

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace dz {
namespace {

// Limits that keep hostile input cheap; no real document comes near them.
constexpr int MaxDepth = 1000;         // deeper groups are read as if flat
constexpr int MaxFonts = 10000;        // further font table entries are ignored
constexpr int MaxColors = 10000;       // the same for the colour table
constexpr int MaxFontNameLength = 256; // a longer face name is cut
constexpr int MaxWordLength = 32;      // control words are at most 32 letters

enum class Destination : unsigned char {
    Text,
    Skip,
    FontTable,
    ColorTable,
    UprAnsi,
    ListTable,         // list definitions: their levels' number formats and texts
    ListOverrideTable, // which list each \lsN paragraph takes
    LevelText,         // a level's text: its length, then characters and level-number places
};
constexpr int MaxLists = 1000;         // further list definitions are ignored
constexpr int MaxLevels = RtfMaxListLevels;
constexpr int MaxLevelTextLength = 64; // a longer level text is cut

using ListLevelDef = RtfListLevel;
using ListDef = RtfList;

// The character formatting of a group, with fonts and colours still as table numbers.
struct CharState {
    int Font = -1; // \f number, -1 for none
    int Size = 0;  // half points, 0 for the text area's own
    int Fore = -1; // colour table index, -1 for automatic
    int Back = -1;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    bool Hidden = false;
    bool Caps = false;
    RtfVerticalAlign VerticalAlign = RtfVerticalAlign::Baseline;

    bool operator==(const CharState& o) const {
        return Font == o.Font && Size == o.Size && Fore == o.Fore && Back == o.Back &&
               Bold == o.Bold && Italic == o.Italic && Underline == o.Underline &&
               Strike == o.Strike && Hidden == o.Hidden && Caps == o.Caps &&
               VerticalAlign == o.VerticalAlign;
    }
};

size_t qHash(const CharState& s, size_t seed = 0) {
    return qHashMulti(seed, s.Font, s.Size, s.Fore, s.Back,
                      int(s.Bold) | int(s.Italic) << 1 | int(s.Underline) << 2 |
                          int(s.Strike) << 3 | int(s.Hidden) << 4 | int(s.Caps) << 5 |
                          int(s.VerticalAlign) << 6);
}

struct GroupState {
    CharState Chars;
    RtfAlignment Alignment = RtfAlignment::Left;
    Destination Dest = Destination::Text;
    Destination UprResume = Destination::Text; // where {\*\ud ...} inside \upr goes back to
    int UnicodeSkip = 1;                       // \ucN
    bool ListLabel = false;                    // inside \listtext or \pntext
    int ParagraphList = 0;                     // \lsN of the paragraph, 0 for none
    int ParagraphLevel = 0;                    // \ilvlN
};

struct FontInfo {
    QString Name;
    int Charset = 1;
    int Pitch = 0;
    int CodePage = 0; // \cpg, 0 when the charset decides
};

struct ColorEntry {
    bool Automatic = true;
    int Red = 0, Green = 0, Blue = 0;
};

class Parser {
public:
    Parser(const char* data, size_t size, RtfDocument& doc)
        : P(reinterpret_cast<const unsigned char*>(data)), End(P + size), Doc(doc) {}

    bool Run();

private:
    // input
    const unsigned char* P;
    const unsigned char* const End;
    // output
    RtfDocument& Doc;
    QHash<CharState, int> FormatOfState;
    CharState RunState; // the state the last run was made for
    bool HaveRun = false;
    // state
    std::vector<GroupState> Stack;
    int FlatDepth = 0; // groups opened past MaxDepth and not yet closed
    int SkipCount = 0; // characters still to skip after \uN
    bool Starred = false;
    std::string PendingBytes; // \'hh and 8-bit bytes waiting to be decoded together
    size_t PendingBoundary = 0; // a character of a double-byte code page starts there
    RtfCodePageDecoder Decoder;
    QString Scratch;
    QString LabelScratch;
    // tables
    int AnsiCodePage = 1251;
    int CachedFont = INT32_MIN; // the font CachedCodePage was worked out for
    int CachedCodePage = 0;
    int DefaultFont = -1;
    QHash<int, FontInfo> Fonts;
    FontInfo PendingFont; // the font table entry being read
    int PendingFontNumber = 0;
    bool FontOpen = false;
    int Footnotes = 0; // footnote numbers shown so far
    // lists
    QHash<int, ListDef> Lists;        // by \listid
    QHash<int, ListDef> ListsOfLs;    // by \ls, as the override table names them
    RtfListNumbering Numbering;
    ListDef PendingList;              // the list or override being read
    int PendingListId = 0;
    bool ParagraphHasLabel = false;   // a label was given or made in this paragraph
    bool MakingLabel = false;
    qsizetype LabelStart = -1;        // where the last \listtext of this paragraph began
    qsizetype CellEnded = -1;  // where the text stood after the last \cell
    qsizetype CrBreakEnd = -1; // where it stood after a paragraph a CR character ended
    std::vector<ColorEntry> Colors;
    ColorEntry CurrentColor;

    GroupState& Top() { return Stack.back(); }

    void OpenGroup();
    bool CloseGroup(); // false when the document's own group closed
    void ControlWord();
    void ControlSymbol(unsigned char c);
    void Keyword(const RtfKeyword* kw, bool hasParam, int param);
    void PlainChars();

    void Flush();
    void Emit(const QChar* text, qsizetype n);
    void Emit(char16_t c) { Emit(reinterpret_cast<const QChar*>(&c), 1); }
    void EmitRaw(const QChar* text, qsizetype n);
    void AppendText(const QChar* text, qsizetype n);
    void FinishRuns();
    void EmitCodePoint(int64_t value);
    void ParagraphBreak();
    void StartRunIfNeeded();
    RtfCharFormat FormatFor(const CharState& s) const;
    QColor ColorAt(int index) const;
    int CodePageNow();
    void ListLabelText(QChar* text, qsizetype n) const;
    ListLevelDef* PendingLevel();
    void LabelGroupClosed();
    void MakeListLabel();
    bool PendingEndsInLeadByte(int codePage);
    void SetAnsiCodePage(int codePage) {
        AnsiCodePage = codePage;
        CachedFont = INT32_MIN;
    }
    void CommitFont();
    void CommitColor();
    void SkipBinary(int64_t length);
};

bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Parser::Run() {
    static const char Header[] = "{\\rtf";
    if (size_t(End - P) < sizeof Header - 1 || std::memcmp(P, Header, sizeof Header - 1) != 0)
        return false;
    // The header word must be "rtf" itself (with or without a version), not a longer word.
    if (End - P > 5 && IsLetter(P[5]))
        return false;
    Stack.reserve(64);
    Stack.emplace_back(); // the state outside every group
    bool closed = false;
    while (P < End && !closed) {
        const unsigned char c = *P;
        switch (c) {
        case '{':
            ++P;
            OpenGroup();
            break;
        case '}':
            ++P;
            closed = !CloseGroup();
            break;
        case '\\':
            ControlWord();
            break;
        case '\r':
        case '\n':
            ++P;
            break;
        default:
            PlainChars();
            break;
        }
    }
    Flush();
    // One paragraph mark at the very end closes the last paragraph rather than opening one.
    const qsizetype n = Doc.Text.size();
    if (n >= 2 && Doc.Text.at(n - 1) == u'\n' && Doc.Text.at(n - 2) == u'\r') {
        Doc.Text.chop(2);
        Doc.Paragraphs.pop_back();
    }
    FinishRuns();
    return closed || !Doc.Text.isEmpty();
}

void Parser::OpenGroup() {
    Flush();
    SkipCount = 0;
    Starred = false;
    if (Stack.size() > size_t(MaxDepth)) {
        ++FlatDepth;
        return;
    }
    Stack.push_back(Stack.back());
}

bool Parser::CloseGroup() {
    Flush();
    SkipCount = 0;
    Starred = false;
    if (FlatDepth > 0) {
        --FlatDepth;
        return true;
    }
    const Destination closing = Top().Dest;
    const bool closingLabel = Top().ListLabel && closing == Destination::Text &&
                              !(Stack.size() > 1 && Stack[Stack.size() - 2].ListLabel);
    Stack.pop_back();
    if (closingLabel)
        LabelGroupClosed();
    if (closing == Destination::FontTable)
        CommitFont(); // an entry without its ';' ends with its group
    // The document's own group is the first one; the state outside it stays at the bottom.
    return Stack.size() > 1;
}

// Ordinary bytes: runs of ASCII go to the text at once; 8-bit bytes wait to be decoded in the
// current code page together with any \'hh next to them.
void Parser::PlainChars() {
    const Destination dest = Top().Dest;
    while (P < End) {
        const unsigned char c = *P;
        if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n')
            return;
        ++P;
        if (SkipCount > 0) {
            --SkipCount;
            continue;
        }
        switch (dest) {
        case Destination::Text:
            break;
        case Destination::FontTable:
            if (c == ';') {
                Flush();
                CommitFont();
                continue;
            }
            break;
        case Destination::ColorTable:
            if (c == ';')
                CommitColor();
            continue;
        case Destination::LevelText:
            if (c == ';')
                continue;
            break;
        default:
            continue;
        }
        if (c >= 0x80) {
            PendingBytes.push_back(char(c));
            continue;
        }
        if (c < 0x20 && c != '\t')
            continue; // stray control characters are not text
        if (dest == Destination::Text && c != '\t') {
            const int codePage = CodePageNow();
            // Symbol fonts number their glyphs; ASCII trail bytes of a double-byte character
            // belong with its lead byte.
            if (codePage == SymbolCodePage ||
                (!PendingBytes.empty() && IsDoubleByteCodePage(codePage) &&
                 PendingEndsInLeadByte(codePage))) {
                PendingBytes.push_back(char(c));
                continue;
            }
        }
        if (dest != Destination::Text || Top().ListLabel) {
            Emit(char16_t(c));
            continue;
        }
        // The common case: a stretch of printable ASCII, appended in one go.
        Flush();
        const unsigned char* start = P - 1;
        while (P < End && *P >= 0x20 && *P < 0x80 && *P != '{' && *P != '}' && *P != '\\')
            ++P;
        AppendText(nullptr, 0);
        Doc.Text.append(QLatin1String(reinterpret_cast<const char*>(start), P - start));
    }
}

void Parser::ControlWord() {
    // P is at the backslash.
    if (End - P < 2) {
        P = End; // a lone backslash at the very end
        return;
    }
    const unsigned char first = P[1];
    if (!IsLetter(first)) {
        P += 2;
        ControlSymbol(first);
        return;
    }
    const unsigned char* wordStart = ++P;
    while (P < End && IsLetter(*P))
        ++P;
    const std::string_view word(reinterpret_cast<const char*>(wordStart), size_t(P - wordStart));
    bool hasParam = false;
    bool negative = false;
    int64_t value = 0;
    if (P < End && *P == '-' && End - P > 1 && IsDigit(P[1])) {
        negative = true;
        ++P;
    }
    while (P < End && IsDigit(*P)) {
        hasParam = true;
        // Saturate rather than overflow; the value is clamped to 32 bits below.
        if (value < (int64_t(1) << 40))
            value = value * 10 + (*P - '0');
        ++P;
    }
    if (P < End && *P == ' ')
        ++P;
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < INT32_MIN)
        value = INT32_MIN;
    const RtfKeyword* kw = word.size() <= size_t(MaxWordLength) ? FindRtfKeyword(word) : nullptr;

    if (kw && kw->Action == RtfAction::Binary) {
        // The data belongs to \bin even while characters are being skipped.
        if (SkipCount > 0)
            --SkipCount;
        Flush();
        SkipBinary(hasParam ? value : 0);
        Starred = false;
        return;
    }
    if (SkipCount > 0) {
        --SkipCount;
        return;
    }
    Keyword(kw, hasParam, int(value));
}

void Parser::ControlSymbol(unsigned char c) {
    if (c == '\'') {
        // \'hh: two hex digits; a broken one is dropped.
        int hi = P < End ? HexValue(*P) : -1;
        if (hi < 0)
            return;
        ++P;
        int lo = P < End ? HexValue(*P) : -1;
        if (lo < 0)
            return;
        ++P;
        if (SkipCount > 0) {
            --SkipCount;
            return;
        }
        const Destination dest = Top().Dest;
        if (dest == Destination::Text || dest == Destination::FontTable ||
            dest == Destination::LevelText)
            PendingBytes.push_back(char(hi * 16 + lo));
        return;
    }
    if (SkipCount > 0) {
        --SkipCount;
        return;
    }
    switch (c) {
    case '*':
        Starred = true;
        return;
    case '\\':
    case '{':
    case '}':
        Flush();
        Emit(char16_t(c));
        break;
    case '~':
        Flush();
        Emit(u'\u00A0');
        break;
    case '-':
        Flush();
        Emit(u'\u00AD');
        break;
    case '_':
        Flush();
        Emit(u'\u2011');
        break;
    case '\t':
        Flush();
        Emit(u'\t');
        break;
    case '\r':
    case '\n':
        Flush();
        if (Top().Dest == Destination::Text)
            ParagraphBreak();
        break;
    default:
        break; // \: \| and the like mean nothing to plain reading
    }
    Starred = false;
}

void Parser::Keyword(const RtfKeyword* kw, bool hasParam, int param) {
    const bool starred = Starred;
    Starred = false;
    GroupState& g = Top();
    if (!kw) {
        // An unknown word after \* names a destination we do not know: skip its group.
        if (starred) {
            Flush();
            g.Dest = Destination::Skip;
        }
        return;
    }
    if (g.Dest == Destination::Skip)
        return;
    if (g.Dest == Destination::UprAnsi) {
        if (kw->Action == RtfAction::Ud)
            g.Dest = g.UprResume;
        return;
    }
    const RtfAction action = kw->Action;
    // Whatever a known word does, the bytes before it are decoded in the state before it.
    Flush();
    if (g.Dest == Destination::FontTable && action == RtfAction::Font) {
        CommitFont();
        PendingFont = FontInfo();
        PendingFontNumber = param;
        FontOpen = true;
        return;
    }
    const bool inLists =
        g.Dest == Destination::ListTable || g.Dest == Destination::ListOverrideTable;
    if (inLists && action == RtfAction::Font) {
        if (ListLevelDef* level = PendingLevel())
            level->Font = param;
        return;
    }
    switch (action) {
    case RtfAction::SkipDestination:
        g.Dest = Destination::Skip;
        break;
    case RtfAction::ListTable:
        g.Dest = Destination::ListTable;
        break;
    case RtfAction::ListOverrideTable:
        g.Dest = Destination::ListOverrideTable;
        break;
    case RtfAction::List:
    case RtfAction::ListOverride:
        if (inLists) {
            PendingList.clear();
            PendingListId = 0;
        }
        break;
    case RtfAction::ListLevel:
        if (g.Dest == Destination::ListTable && PendingList.size() < size_t(MaxLevels))
            PendingList.emplace_back();
        break;
    case RtfAction::LevelFormat:
        if (ListLevelDef* level = inLists ? PendingLevel() : nullptr)
            level->Format = param;
        break;
    case RtfAction::LevelStart:
        if (ListLevelDef* level = inLists ? PendingLevel() : nullptr)
            level->Start = param;
        break;
    case RtfAction::LevelText:
        if (ListLevelDef* level = inLists ? PendingLevel() : nullptr) {
            level->Text.clear();
            g.Dest = Destination::LevelText;
        } else {
            g.Dest = Destination::Skip;
        }
        break;
    case RtfAction::ListId:
        if (g.Dest == Destination::ListTable) {
            if (Lists.size() < MaxLists)
                Lists.insert(param, PendingList);
        } else if (g.Dest == Destination::ListOverrideTable) {
            PendingListId = param;
        }
        break;
    case RtfAction::ParagraphList:
        if (g.Dest == Destination::ListOverrideTable) {
            // An override names its list, or (as AbiWord writes) holds a level of its own.
            auto list = Lists.constFind(PendingListId);
            if (!PendingList.empty())
                ListsOfLs.insert(param, PendingList);
            else if (list != Lists.constEnd())
                ListsOfLs.insert(param, *list);
            if (ListsOfLs.size() > MaxLists)
                ListsOfLs.remove(param);
        } else if (g.Dest == Destination::Text) {
            g.ParagraphList = param;
        }
        break;
    case RtfAction::ParagraphLevel:
        if (g.Dest == Destination::Text)
            g.ParagraphLevel = param < 0 ? 0 : param >= MaxLevels ? MaxLevels - 1 : param;
        break;
    case RtfAction::FontTable:
        g.Dest = Destination::FontTable;
        FontOpen = false;
        break;
    case RtfAction::ColorTable:
        g.Dest = Destination::ColorTable;
        CurrentColor = ColorEntry();
        break;
    case RtfAction::TextDestination:
        if (g.Dest == Destination::Text || g.Dest == Destination::UprAnsi)
            g.Dest = Destination::Text;
        break;
    case RtfAction::ListLabel:
        // The label a list item shows, written for readers without lists: kept as text.
        if (g.Dest == Destination::Text || g.Dest == Destination::UprAnsi) {
            g.Dest = Destination::Text;
            if (!g.ListLabel) {
                Flush();
                ParagraphHasLabel = true;
                LabelStart = Doc.Text.size();
            }
            g.ListLabel = true;
        }
        break;
    case RtfAction::Upr:
        g.UprResume = g.Dest;
        g.Dest = Destination::UprAnsi;
        break;
    case RtfAction::Ud:
        break;
    case RtfAction::Char:
        Emit(kw->Char);
        break;
    case RtfAction::ParagraphBreak:
        if (g.Dest == Destination::Text)
            ParagraphBreak();
        break;
    case RtfAction::SectionBreak:
        if (g.Dest == Destination::Text && !Doc.Text.isEmpty() && !Doc.Text.endsWith(u'\n'))
            ParagraphBreak();
        break;
    case RtfAction::FootnoteNumber:
        if (g.Dest == Destination::Text) {
            const QString number = QString::number(++Footnotes);
            Emit(number.constData(), number.size());
        }
        break;
    case RtfAction::Tab:
        Emit(u'\t');
        break;
    case RtfAction::Cell:
        if (g.Dest == Destination::Text) {
            Emit(u'\t');
            CellEnded = Doc.Text.size();
        }
        break;
    case RtfAction::Row:
        if (g.Dest == Destination::Text) {
            // The tab after a row's last cell becomes the row's line end.
            if (CellEnded == Doc.Text.size() && CellEnded > 0)
                Doc.Text.chop(1); // FinishRuns trims the run that held it
            ParagraphBreak();
        }
        break;
    case RtfAction::Unicode:
        EmitCodePoint(param);
        SkipCount = g.UnicodeSkip;
        break;
    case RtfAction::UnicodeSkip:
        g.UnicodeSkip = param < 0 ? 0 : param;
        break;
    case RtfAction::Binary:
        break; // handled by the caller
    case RtfAction::Plain:
        g.Chars = CharState();
        g.Chars.Font = DefaultFont;
        break;
    case RtfAction::Font:
        g.Chars.Font = param;
        break;
    case RtfAction::FontSize:
        g.Chars.Size = hasParam ? (param < 0 ? 0 : param) : 24;
        break;
    case RtfAction::Bold:
        g.Chars.Bold = !hasParam || param != 0;
        break;
    case RtfAction::Italic:
        g.Chars.Italic = !hasParam || param != 0;
        break;
    case RtfAction::Underline:
        g.Chars.Underline = !hasParam || param != 0;
        break;
    case RtfAction::UnderlineNone:
        g.Chars.Underline = false;
        break;
    case RtfAction::Strike:
        g.Chars.Strike = !hasParam || param != 0;
        break;
    case RtfAction::SuperScript:
        g.Chars.VerticalAlign = !hasParam || param != 0 ? RtfVerticalAlign::Super : RtfVerticalAlign::Baseline;
        break;
    case RtfAction::SubScript:
        g.Chars.VerticalAlign = !hasParam || param != 0 ? RtfVerticalAlign::Sub : RtfVerticalAlign::Baseline;
        break;
    case RtfAction::NoSuperSub:
        g.Chars.VerticalAlign = RtfVerticalAlign::Baseline;
        break;
    case RtfAction::Hidden:
        g.Chars.Hidden = !hasParam || param != 0;
        break;
    case RtfAction::Caps:
        g.Chars.Caps = !hasParam || param != 0;
        break;
    case RtfAction::Color:
        g.Chars.Fore = hasParam ? param : -1;
        break;
    case RtfAction::BackColor:
        g.Chars.Back = hasParam && param > 0 ? param : -1;
        break;
    case RtfAction::Pard:
        g.Alignment = RtfAlignment::Left;
        g.ParagraphList = 0;
        g.ParagraphLevel = 0;
        break;
    case RtfAction::AlignLeft:
        g.Alignment = RtfAlignment::Left;
        break;
    case RtfAction::AlignCenter:
        g.Alignment = RtfAlignment::Center;
        break;
    case RtfAction::AlignRight:
        g.Alignment = RtfAlignment::Right;
        break;
    case RtfAction::AlignJustify:
        g.Alignment = RtfAlignment::Justify;
        break;
    case RtfAction::Rtf:
        break;
    case RtfAction::DefaultFont:
        DefaultFont = param;
        if (Stack.size() <= 2)
            g.Chars.Font = param;
        break;
    case RtfAction::CodePageAnsi:
        break; // the code page stays the editor's own unless \ansicpg names one
    case RtfAction::CodePageMac:
        SetAnsiCodePage(10000);
        break;
    case RtfAction::CodePagePc:
        SetAnsiCodePage(437);
        break;
    case RtfAction::CodePagePca:
        SetAnsiCodePage(850);
        break;
    case RtfAction::AnsiCodePage:
        if (param > 0 && param < 100000)
            SetAnsiCodePage(param);
        break;
    case RtfAction::FontCharset:
        if (g.Dest == Destination::FontTable)
            PendingFont.Charset = param;
        break;
    case RtfAction::FontPitch:
        if (g.Dest == Destination::FontTable)
            PendingFont.Pitch = param;
        break;
    case RtfAction::FontCodePage:
        if (g.Dest == Destination::FontTable && param > 0 && param < 100000)
            PendingFont.CodePage = param;
        break;
    case RtfAction::Red:
        CurrentColor.Automatic = false;
        CurrentColor.Red = param < 0 ? 0 : param > 255 ? 255 : param;
        break;
    case RtfAction::Green:
        CurrentColor.Automatic = false;
        CurrentColor.Green = param < 0 ? 0 : param > 255 ? 255 : param;
        break;
    case RtfAction::Blue:
        CurrentColor.Automatic = false;
        CurrentColor.Blue = param < 0 ? 0 : param > 255 ? 255 : param;
        break;
    }
}

// Text goes where the group's destination says: the document, a font's name, or nowhere.
void Parser::Emit(const QChar* text, qsizetype n) {
    Flush();
    EmitRaw(text, n);
}

void Parser::EmitRaw(const QChar* text, qsizetype n) {
    switch (Top().Dest) {
    case Destination::Text: {
        if (Top().ListLabel) {
            // Bullets of symbol fonts become the characters they show.
            LabelScratch = QString(text, n);
            ListLabelText(LabelScratch.data(), n);
            text = LabelScratch.constData();
        }
        // A CR or LF that arrives as a character (\u13, \'0a) ends a paragraph like \par; an LF
        // straight after such a CR belongs to it. Line and paragraph separators end a paragraph
        // too: every line of the text area is a paragraph of its own. The two characters the
        // area takes as frame marks stand as replacement characters.
        qsizetype from = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c == 0xFDD0 || c == 0xFDD1) {
                AppendText(text + from, i - from);
                static const QChar Replacement(0xFFFD);
                AppendText(&Replacement, 1);
                from = i + 1;
                continue;
            }
            if (c == 0x2028 || c == 0x2029) {
                AppendText(text + from, i - from);
                from = i + 1;
                ParagraphBreak();
                continue;
            }
            if (c != u'\r' && c != u'\n')
                continue;
            AppendText(text + from, i - from);
            from = i + 1;
            if (c == u'\n' && i == 0 && CrBreakEnd == Doc.Text.size())
                continue;
            if (c == u'\n' && i > 0 && text[i - 1].unicode() == u'\r')
                continue;
            ParagraphBreak();
            if (c == u'\r')
                CrBreakEnd = Doc.Text.size();
        }
        AppendText(text + from, n - from);
        break;
    }
    case Destination::FontTable:
        if (FontOpen)
            PendingFont.Name.append(text, qMin(n, MaxFontNameLength - PendingFont.Name.size()));
        break;
    case Destination::LevelText:
        if (ListLevelDef* level = PendingLevel())
            level->Text.append(text, qMin(n, MaxLevelTextLength - level->Text.size()));
        break;
    default:
        break;
    }
}

void Parser::AppendText(const QChar* text, qsizetype n) {
    if (Doc.Text.size() >= MaxRtfTextLength)
        throw ELoadStreamError();
    // No text, no run: a run that starts where no text follows could outlast text taken
    // back (the tab of a row's last cell) and start past the next run.
    if (text && n == 0)
        return;
    // Text (or a stretch about to be appended, which comes without a pointer) starting a list
    // item the document gave no label for.
    if ((n > 0 || !text) && !ParagraphHasLabel && Top().ParagraphList != 0 && !Top().ListLabel)
        MakeListLabel();
    StartRunIfNeeded();
    Doc.Text.append(text, n);
    Doc.Paragraphs.back().Alignment = Top().Alignment;
}

// Whether the pending bytes end in the lead byte of a double-byte character whose trail byte
// is still to come. Scans on from where the last call stopped, so reading stays linear.
bool Parser::PendingEndsInLeadByte(int codePage) {
    size_t i = PendingBoundary;
    while (i < PendingBytes.size()) {
        const bool lead = IsLeadByte(codePage, static_cast<unsigned char>(PendingBytes[i]));
        if (lead && i + 1 == PendingBytes.size()) {
            PendingBoundary = i;
            return true;
        }
        i += lead ? 2 : 1;
    }
    PendingBoundary = i;
    return false;
}

void Parser::Flush() {
    PendingBoundary = 0;
    if (PendingBytes.empty())
        return;
    int codePage = AnsiCodePage;
    if (Top().Dest == Destination::FontTable) {
        if (PendingFont.CodePage)
            codePage = PendingFont.CodePage;
        else if (int cp = CodePageOfCharset(PendingFont.Charset); cp != SymbolCodePage && cp)
            codePage = cp; // a symbol face's name is still letters
    } else {
        codePage = CodePageNow();
    }
    Scratch.clear();
    Decoder.Append(codePage, PendingBytes, Scratch);
    PendingBytes.clear();
    EmitRaw(Scratch.constData(), Scratch.size());
}

// The font's code page (\cpg), else its character set's, else the document's.
int Parser::CodePageNow() {
    const int font = Stack.back().Chars.Font;
    if (font == CachedFont)
        return CachedCodePage;
    int codePage = AnsiCodePage;
    auto it = Fonts.constFind(font);
    if (it != Fonts.constEnd()) {
        if (it->CodePage)
            codePage = it->CodePage;
        else if (int cp = CodePageOfCharset(it->Charset))
            codePage = cp;
    }
    CachedFont = font;
    CachedCodePage = codePage;
    return codePage;
}

void Parser::ListLabelText(QChar* text, qsizetype n) const {
    auto it = Fonts.constFind(Stack.back().Chars.Font);
    if (it == Fonts.constEnd())
        return;
    const bool symbolFont = it->Charset == 2;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if ((c >= 0xF000 && c <= 0xF0FF) || (symbolFont && c > 0x20 && c < 0x100) ||
            (c == u'o' && (i == 0 || !text[i - 1].isLetter()) &&
             (i + 1 == n || !text[i + 1].isLetter()))) {
            if (char16_t shown = SymbolBulletCharacter(it->Name, c))
                text[i] = QChar(shown);
        }
    }
}

void Parser::EmitCodePoint(int64_t v) {
    if (v < 0 && v >= -32768)
        v += 65536; // the format writes characters above 32767 as negative numbers
    if (v >= 0 && v <= 0xFFFF) {
        Emit(char16_t(v));
    } else if (v > 0xFFFF && v <= 0x10FFFF) {
        const char16_t pair[2] = {char16_t(0xD800 + ((v - 0x10000) >> 10)),
                                  char16_t(0xDC00 + ((v - 0x10000) & 0x3FF))};
        Emit(reinterpret_cast<const QChar*>(pair), 2);
    } else {
        Emit(u'\uFFFD');
    }
}

void Parser::ParagraphBreak() {
    static const char16_t LineEnd[2] = {u'\r', u'\n'};
    Flush();
    ParagraphHasLabel = true; // the break itself is no item text
    LabelStart = -1;
    AppendText(reinterpret_cast<const QChar*>(LineEnd), 2);
    Doc.Paragraphs.push_back(RtfParagraphFormat{Top().Alignment});
    ParagraphHasLabel = false;
}

ListLevelDef* Parser::PendingLevel() {
    // A level is read inside \listlevel; an override of AbiWord's holds one without it.
    if (PendingList.empty() && Top().Dest != Destination::ListTable)
        PendingList.emplace_back();
    if (Top().Dest == Destination::LevelText || Top().Dest == Destination::ListTable ||
        Top().Dest == Destination::ListOverrideTable)
        return PendingList.empty() ? nullptr : &PendingList.back();
    return nullptr;
}

// A label of white space only (AbiWord's for numbered items) is no label: the list's own
// numbering makes one when the item's text starts.
void Parser::LabelGroupClosed() {
    if (LabelStart < 0 || LabelStart > Doc.Text.size())
        return;
    for (qsizetype i = LabelStart; i < Doc.Text.size(); ++i)
        if (!Doc.Text.at(i).isSpace())
            return;
    Doc.Text.truncate(LabelStart);
    while (!Doc.Runs.empty() && Doc.Runs.back().Start >= LabelStart)
        Doc.Runs.pop_back();
    HaveRun = false;
    ParagraphHasLabel = false;
    LabelStart = -1;
}

// The label of a list item the document gave none for, from its list's definition: the
// level's text with the numbers of the levels in place, or its bullet; then a tab.
void Parser::MakeListLabel() {
    ParagraphHasLabel = true;
    if (MakingLabel)
        return;
    const GroupState& g = Top();
    auto list = ListsOfLs.constFind(g.ParagraphList);
    if (list == ListsOfLs.constEnd())
        return;
    QString label = Numbering.NextLabel(*list, g.ParagraphList, g.ParagraphLevel, [this](int font, char16_t c) {
        auto it = Fonts.constFind(font);
        return it == Fonts.constEnd() ? char16_t(0) : SymbolBulletCharacter(it->Name, c);
    });
    if (label.isEmpty())
        return;
    label += u'\t';
    MakingLabel = true;
    AppendText(label.constData(), label.size());
    MakingLabel = false;
}

void Parser::StartRunIfNeeded() {
    const CharState& now = Top().Chars;
    if (HaveRun && now == RunState)
        return;
    HaveRun = true;
    RunState = now;
    auto it = FormatOfState.constFind(now);
    if (it == FormatOfState.constEnd())
        it = FormatOfState.insert(now, Doc.FormatIndex(FormatFor(now)));
    const int format = it.value();
    const int at = int(Doc.Text.size());
    if (!Doc.Runs.empty() && Doc.Runs.back().Start == at)
        Doc.Runs.back().Format = format; // the last run got no text
    else if (Doc.Runs.empty() || Doc.Runs.back().Format != format)
        Doc.Runs.push_back(RtfRun{at, 0, format});
}

// Runs were recorded by their starts only; the lengths follow from the next start. Runs left
// empty (text taken back at a row end or at the final paragraph mark) go.
void Parser::FinishRuns() {
    std::vector<RtfRun>& runs = Doc.Runs;
    const int textEnd = int(Doc.Text.size());
    size_t kept = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        RtfRun run = runs[i];
        const int end = i + 1 < runs.size() ? qMin(runs[i + 1].Start, textEnd) : textEnd;
        run.Length = end - run.Start;
        if (run.Length <= 0)
            continue;
        if (kept > 0 && runs[kept - 1].Format == run.Format) {
            runs[kept - 1].Length += run.Length;
            continue;
        }
        runs[kept++] = run;
    }
    runs.resize(kept);
}

RtfCharFormat Parser::FormatFor(const CharState& s) const {
    RtfCharFormat f;
    auto it = Fonts.constFind(s.Font);
    if (it != Fonts.constEnd()) {
        f.FontName = it->Name;
        f.FontCharset = it->Charset;
        f.FontPitch = it->Pitch;
    }
    f.FontSize = s.Size;
    f.Bold = s.Bold;
    f.Italic = s.Italic;
    f.Underline = s.Underline;
    f.StrikeOut = s.Strike;
    f.VerticalAlign = s.VerticalAlign;
    f.Hidden = s.Hidden;
    f.Caps = s.Caps;
    f.Color = ColorAt(s.Fore);
    f.BackColor = ColorAt(s.Back);
    return f;
}

QColor Parser::ColorAt(int index) const {
    if (index < 0 || size_t(index) >= Colors.size() || Colors[size_t(index)].Automatic)
        return QColor();
    const ColorEntry& c = Colors[size_t(index)];
    return QColor(c.Red, c.Green, c.Blue);
}

void Parser::CommitFont() {
    if (!FontOpen)
        return;
    FontOpen = false;
    PendingFont.Name = PendingFont.Name.trimmed();
    if (Fonts.size() < MaxFonts || Fonts.contains(PendingFontNumber))
        Fonts.insert(PendingFontNumber, PendingFont);
    CachedFont = INT32_MIN;
    // Formats already made may have named this font before it was known.
    FormatOfState.clear();
    HaveRun = false;
}

void Parser::CommitColor() {
    if (Colors.size() < size_t(MaxColors))
        Colors.push_back(CurrentColor);
    CurrentColor = ColorEntry();
    FormatOfState.clear();
    HaveRun = false;
}

void Parser::SkipBinary(int64_t length) {
    if (length > 0)
        P += qMin<int64_t>(length, End - P);
}

} // namespace

bool ParseRtf(const char* data, size_t size, RtfDocument& document) {
    document = RtfDocument();
    Parser parser(data, size, document);
    if (parser.Run())
        return true;
    document = RtfDocument();
    return false;
}

RtfDocument ReadPlainText(const QByteArray& bytes) {
    const char* data = bytes.constData();
    const size_t size = size_t(bytes.size());
    QString text(qsizetype(size), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    TextEncoding utf16 = TextEncoding::Utf16LE;
    const size_t n = DetectUtf16(data, size, utf16)
                         ? DecodeUtf16Into(data, size, utf16 == TextEncoding::Utf16BE, out)
                     : IsValidUtf8(data, size) ? DecodeUtf8Into(data, size, out)
                                               : DecodeCp1251Into(data, size, out);
    text.truncate(qsizetype(n));
    // The byte-order mark names the encoding; it is no character of the text (a saved
    // document is RTF, which has no place for one).
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        text.remove(0, 1);
    text = NormalizeLineEnds(text);
    if (text.size() > MaxRtfTextLength)
        throw ELoadStreamError();
    return PlainTextDocument(text);
}

RtfDocument ReadRtf(const QByteArray& bytes) {
    try {
        RtfDocument doc;
        // RTF is ASCII; a UTF-8 byte-order mark that an editor put before it is passed over.
        const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF{\\rtf") ? 3 : 0;
        if (ParseRtf(bytes.constData() + skip, size_t(bytes.size() - skip), doc))
            return doc;
        return ReadPlainText(bytes);
    } catch (const std::bad_alloc&) {
        throw ELoadStreamError();
    } catch (const std::length_error&) {
        throw ELoadStreamError();
    }
}

} // namespace dz
