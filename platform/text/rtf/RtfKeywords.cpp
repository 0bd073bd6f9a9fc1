/*
 * Finds what the reader should do for an RTF control word. The words and their actions stand in
 * one constant table, whose order and size are checked at build time. The first call of
 * FindRtfKeyword builds a hash index over it; from then on table and index are only read. A lookup
 * hashes the word, walks the index from that slot and compares words until it finds a match or an
 * empty slot.
 */
#include "platform/text/rtf/RtfKeywords.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

namespace dz {
namespace {

using A = RtfAction;

// Word is written without backslash or parameter and points at a string literal, so the table
// needs no allocation. The second value of Keyword is a UTF-16 unit for A::Char, as 0x2014 for
// "emdash", and 0 for the other actions.
struct Entry {
    std::string_view Word;
    RtfKeyword Keyword;
};

// Sorted by word (the build checks it), which keeps each word once.
constexpr Entry Table[] = {
    {"aftncn", {A::SkipDestination, 0}},
    {"aftnsep", {A::SkipDestination, 0}},
    {"aftnsepc", {A::SkipDestination, 0}},
    {"annotation", {A::SkipDestination, 0}},
    {"ansi", {A::CodePageAnsi, 0}},
    {"ansicpg", {A::AnsiCodePage, 0}},
    {"atnauthor", {A::SkipDestination, 0}},
    {"atndate", {A::SkipDestination, 0}},
    {"atnicn", {A::SkipDestination, 0}},
    {"atnid", {A::SkipDestination, 0}},
    {"atnparent", {A::SkipDestination, 0}},
    {"atnref", {A::SkipDestination, 0}},
    {"atntime", {A::SkipDestination, 0}},
    {"atrfend", {A::SkipDestination, 0}},
    {"atrfstart", {A::SkipDestination, 0}},
    {"author", {A::SkipDestination, 0}},
    {"b", {A::Bold, 0}},
    {"bin", {A::Binary, 0}},
    {"bkmkend", {A::SkipDestination, 0}},
    {"bkmkstart", {A::SkipDestination, 0}},
    {"blue", {A::Blue, 0}},
    {"bullet", {A::Char, 0x2022}},
    {"buptim", {A::SkipDestination, 0}},
    {"caps", {A::Caps, 0}},
    {"category", {A::SkipDestination, 0}},
    {"cb", {A::BackColor, 0}},
    {"cell", {A::Cell, 0}},
    {"cf", {A::Color, 0}},
    {"chcbpat", {A::BackColor, 0}},
    {"chftn", {A::FootnoteNumber, 0}},
    {"colorschememapping", {A::SkipDestination, 0}},
    {"colortbl", {A::ColorTable, 0}},
    {"comment", {A::SkipDestination, 0}},
    {"company", {A::SkipDestination, 0}},
    {"cpg", {A::FontCodePage, 0}},
    {"creatim", {A::SkipDestination, 0}},
    {"datafield", {A::SkipDestination, 0}},
    {"datastore", {A::SkipDestination, 0}},
    {"deff", {A::DefaultFont, 0}},
    {"do", {A::SkipDestination, 0}},
    {"doccomm", {A::SkipDestination, 0}},
    {"docvar", {A::SkipDestination, 0}},
    {"emdash", {A::Char, 0x2014}},
    {"emspace", {A::Char, 0x2003}},
    {"endash", {A::Char, 0x2013}},
    {"enspace", {A::Char, 0x2002}},
    {"f", {A::Font, 0}},
    {"falt", {A::SkipDestination, 0}},
    {"fcharset", {A::FontCharset, 0}},
    {"filetbl", {A::SkipDestination, 0}},
    {"fldinst", {A::SkipDestination, 0}},
    {"fldrslt", {A::TextDestination, 0}},
    {"fname", {A::SkipDestination, 0}},
    {"fontemb", {A::SkipDestination, 0}},
    {"fontfile", {A::SkipDestination, 0}},
    {"fonttbl", {A::FontTable, 0}},
    {"footer", {A::SkipDestination, 0}},
    {"footerf", {A::SkipDestination, 0}},
    {"footerl", {A::SkipDestination, 0}},
    {"footerr", {A::SkipDestination, 0}},
    {"footnote", {A::SkipDestination, 0}},
    {"fprq", {A::FontPitch, 0}},
    {"fs", {A::FontSize, 0}},
    {"ftncn", {A::SkipDestination, 0}},
    {"ftnsep", {A::SkipDestination, 0}},
    {"ftnsepc", {A::SkipDestination, 0}},
    {"generator", {A::SkipDestination, 0}},
    {"green", {A::Green, 0}},
    {"header", {A::SkipDestination, 0}},
    {"headerf", {A::SkipDestination, 0}},
    {"headerl", {A::SkipDestination, 0}},
    {"headerr", {A::SkipDestination, 0}},
    {"highlight", {A::BackColor, 0}},
    {"hlinkbase", {A::SkipDestination, 0}},
    {"i", {A::Italic, 0}},
    {"ilvl", {A::ParagraphLevel, 0}},
    {"info", {A::SkipDestination, 0}},
    {"keywords", {A::SkipDestination, 0}},
    {"latentstyles", {A::SkipDestination, 0}},
    {"ldblquote", {A::Char, 0x201C}},
    {"levelnfc", {A::LevelFormat, 0}},
    {"levelnfcn", {A::LevelFormat, 0}},
    {"levelnumbers", {A::SkipDestination, 0}},
    {"levelstartat", {A::LevelStart, 0}},
    {"leveltext", {A::LevelText, 0}},
    {"line", {A::ParagraphBreak, 0}},
    {"list", {A::List, 0}},
    {"listid", {A::ListId, 0}},
    {"listlevel", {A::ListLevel, 0}},
    {"listname", {A::SkipDestination, 0}},
    {"listoverride", {A::ListOverride, 0}},
    {"listoverridetable", {A::ListOverrideTable, 0}},
    {"listtable", {A::ListTable, 0}},
    {"listtext", {A::ListLabel, 0}},
    {"lquote", {A::Char, 0x2018}},
    {"ls", {A::ParagraphList, 0}},
    {"ltrmark", {A::Char, 0x200E}},
    {"mac", {A::CodePageMac, 0}},
    {"manager", {A::SkipDestination, 0}},
    {"nestcell", {A::Cell, 0}},
    {"nestrow", {A::Row, 0}},
    {"nesttableprops", {A::SkipDestination, 0}},
    {"nonesttables", {A::SkipDestination, 0}},
    {"nonshppict", {A::SkipDestination, 0}},
    {"nosupersub", {A::NoSuperSub, 0}},
    {"objalias", {A::SkipDestination, 0}},
    {"objclass", {A::SkipDestination, 0}},
    {"objdata", {A::SkipDestination, 0}},
    {"objname", {A::SkipDestination, 0}},
    {"objsect", {A::SkipDestination, 0}},
    {"operator", {A::SkipDestination, 0}},
    {"page", {A::ParagraphBreak, 0}},
    {"par", {A::ParagraphBreak, 0}},
    {"pard", {A::Pard, 0}},
    {"pc", {A::CodePagePc, 0}},
    {"pca", {A::CodePagePca, 0}},
    {"pgdsctbl", {A::SkipDestination, 0}},
    {"pict", {A::SkipDestination, 0}},
    {"plain", {A::Plain, 0}},
    {"pn", {A::SkipDestination, 0}},
    {"pnseclvl", {A::SkipDestination, 0}},
    {"pntext", {A::ListLabel, 0}},
    {"pntxta", {A::SkipDestination, 0}},
    {"pntxtb", {A::SkipDestination, 0}},
    {"printim", {A::SkipDestination, 0}},
    {"private", {A::SkipDestination, 0}},
    {"protusertbl", {A::SkipDestination, 0}},
    {"qc", {A::AlignCenter, 0}},
    {"qj", {A::AlignJustify, 0}},
    {"ql", {A::AlignLeft, 0}},
    {"qmspace", {A::Char, 0x2005}},
    {"qr", {A::AlignRight, 0}},
    {"rdblquote", {A::Char, 0x201D}},
    {"red", {A::Red, 0}},
    {"result", {A::TextDestination, 0}},
    {"revtbl", {A::SkipDestination, 0}},
    {"revtim", {A::SkipDestination, 0}},
    {"row", {A::Row, 0}},
    {"rquote", {A::Char, 0x2019}},
    {"rsidtbl", {A::SkipDestination, 0}},
    {"rtf", {A::Rtf, 0}},
    {"rtlmark", {A::Char, 0x200F}},
    {"rxe", {A::SkipDestination, 0}},
    {"sect", {A::SectionBreak, 0}},
    {"shp", {A::SkipDestination, 0}},
    {"shppict", {A::SkipDestination, 0}},
    {"sp", {A::SkipDestination, 0}},
    {"strike", {A::Strike, 0}},
    {"striked", {A::Strike, 0}},
    {"stylesheet", {A::SkipDestination, 0}},
    {"sub", {A::SubScript, 0}},
    {"subject", {A::SkipDestination, 0}},
    {"super", {A::SuperScript, 0}},
    {"tab", {A::Tab, 0}},
    {"tc", {A::SkipDestination, 0}},
    {"tcn", {A::SkipDestination, 0}},
    {"template", {A::SkipDestination, 0}},
    {"themedata", {A::SkipDestination, 0}},
    {"title", {A::SkipDestination, 0}},
    {"txe", {A::SkipDestination, 0}},
    {"u", {A::Unicode, 0}},
    {"uc", {A::UnicodeSkip, 0}},
    {"ud", {A::Ud, 0}},
    {"ul", {A::Underline, 0}},
    {"uld", {A::Underline, 0}},
    {"uldash", {A::Underline, 0}},
    {"uldashd", {A::Underline, 0}},
    {"uldashdd", {A::Underline, 0}},
    {"uldb", {A::Underline, 0}},
    {"ulhwave", {A::Underline, 0}},
    {"ulldash", {A::Underline, 0}},
    {"ulnone", {A::UnderlineNone, 0}},
    {"ulth", {A::Underline, 0}},
    {"ulthd", {A::Underline, 0}},
    {"ulthdash", {A::Underline, 0}},
    {"ulthdashd", {A::Underline, 0}},
    {"ulthdashdd", {A::Underline, 0}},
    {"ulthldash", {A::Underline, 0}},
    {"ululdbwave", {A::Underline, 0}},
    {"ulw", {A::Underline, 0}},
    {"ulwave", {A::Underline, 0}},
    {"upr", {A::Upr, 0}},
    {"userprops", {A::SkipDestination, 0}},
    {"v", {A::Hidden, 0}},
    {"wgrffmtfilter", {A::SkipDestination, 0}},
    {"xe", {A::SkipDestination, 0}},
    {"xmlnstbl", {A::SkipDestination, 0}},
    {"zwj", {A::Char, 0x200D}},
    {"zwnj", {A::Char, 0x200C}},
};

// Compares each word with its neighbour by strict less-than, so a repeated word fails as well as a
// misplaced one. A prefix sorts before the longer word: "ul" comes before "uld", and "footer"
// before "footerf".
constexpr bool Sorted() {
    for (size_t i = 1; i < std::size(Table); ++i)
        if (!(Table[i - 1].Word < Table[i].Word))
            return false;
    return true;
}
// The hash index relies on this for uniqueness, as it does not look for duplicates itself. A
// second entry for a word would land in a later slot and never be reached.
static_assert(Sorted(), "the keyword table must be sorted by word");

} // namespace

namespace {

// Every control word of a document is looked up here, so the table is hashed once: open
// addressing over a power of two at least four times the table, one probe for most words.
constexpr size_t Slots = 1024;
// With 1024 slots the table may grow to 256 words; beyond that Slots has to be raised to the next
// power of two. The spare room also guarantees the empty slots that end both probing loops.
static_assert(Slots >= 4 * std::size(Table), "the hash table must stay sparse");

// Building the index and looking a word up must both use this function, or words would be sought
// in the wrong slots. An empty word is allowed: it skips the loop and gives slot 453, the low ten
// bits of the start value.
size_t HashOf(std::string_view word) {
    uint32_t h = 2166136261u; // FNV-1a
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended where char is
    // signed, so a word hashes alike on every platform. The product wraps modulo 2^32, which is
    // well defined for uint32_t.
    for (char c : word)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // Keeps the low ten bits, a slot from 0 to 1023. Masking equals a remainder only while Slots
    // is a power of two.
    return h & (Slots - 1);
}

// Holds positions in Table rather than copies of the entries. Words that hash to the same slot are
// placed in the next free ones.
struct HashTable {
    // The shift by one sets the first entry, "aftncn", stored as 1, apart from an empty slot. At
    // most 256 entries are allowed, so short is wide enough.
    std::array<short, Slots> Index; // entry of Table + 1, 0 for an empty slot
    HashTable() {
        // The array has no initial values of its own, and the loop below reads slots to see
        // whether they are free.
        Index.fill(0);
        for (size_t i = 0; i < std::size(Table); ++i) {
            size_t slot = HashOf(Table[i].Word);
            // On a collision moves one slot on, going from 1023 back to 0. It ends because at most
            // a quarter of the slots is ever filled.
            while (Index[slot])
                slot = (slot + 1) & (Slots - 1);
            Index[slot] = short(i + 1);
        }
    }
};

} // namespace

// The match is exact and case-sensitive: "par" is found, "PAR" is not. The result points into the
// constant table, so it stays valid for the whole run and must not be freed.
const RtfKeyword* FindRtfKeyword(std::string_view word) {
    // Built on the first call; the language makes that happen once even if several threads arrive
    // together.
    static const HashTable table;
    // Has no end condition of its own: a match or an empty slot leaves the loop. The step must be
    // the same as in the HashTable constructor.
    for (size_t slot = HashOf(word);; slot = (slot + 1) & (Slots - 1)) {
        const int entry = table.Index[slot];
        // An empty slot proves that the word is not in the table: entries are never removed, so it
        // would have been placed here at the latest.
        if (!entry)
            return nullptr;
        const Entry& e = Table[size_t(entry - 1)];
        // The words themselves must be compared, because different words can share a slot or be
        // pushed into each other's.
        if (e.Word == word)
            return &e.Keyword;
    }
}

} // namespace dz
