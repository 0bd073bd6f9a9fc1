/*
 * Maps RTF character set numbers to code pages and turns bytes in those pages into UTF-16 text.
 * The free functions are pure lookups that keep no state; RtfCodePageDecoder holds what is costly
 * to build. Its Append tries the cheapest way first: the table used last, the Windows-1251 table,
 * the symbol font offset, then a cached entry per code page that is made on first use. Whatever
 * has no converter ends as Latin-1, so each call with bytes adds text.
 */
#include "platform/text/rtf/RtfCodePages.h"

#include "platform/base/TextCodec.h"

#include <QStringDecoder>

namespace dz {

// Numbers without a case, such as 82, give 0 just like the default character set 1. So 0 means
// that the charset decides nothing, and the caller has to take the code page from elsewhere.
int CodePageOfCharset(int charset) {
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return SymbolCodePage;
    case 77:
        return 10000; // Mac Roman
    case 78:
        return 10001; // Mac Japanese
    case 79:
        return 10003; // Mac Korean
    case 80:
        return 10008; // Mac Simplified Chinese
    case 81:
        return 10002; // Mac Traditional Chinese
    case 83:
        return 10005; // Mac Hebrew
    case 84:
        return 10004; // Mac Arabic
    case 85:
        return 10006; // Mac Greek
    case 86:
        return 10081; // Mac Turkish
    case 87:
        return 10021; // Mac Thai
    case 88:
        return 10029; // Mac Central European
    case 89:
        return 10007; // Mac Cyrillic
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

// RtfCodePageDecoder::Append relies on this list too: a page named here keeps its converter, while
// any other page is flattened into 256 single characters. A double-byte page left out would have
// its lead and trail bytes decoded one by one.
bool IsDoubleByteCodePage(int codePage) {
    switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
    case 10001:
    case 10002:
    case 10003:
    case 10008:
        return true;
    default:
        return false;
    }
}

// The ranges differ because some pages have single-byte characters among the high bytes. 0xB0 is a
// half-width katakana of its own in 932, inside the gap 0xA0 to 0xDF, but starts a two-byte
// character in 936. A page that is not double-byte has no lead bytes, so the default case gives
// false for it.
bool IsLeadByte(int codePage, unsigned char byte) {
    switch (codePage) {
    case 932:
    case 10001:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 1361:
        return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xF9);
    default:
        return IsDoubleByteCodePage(codePage) && byte >= 0x81 && byte <= 0xFE;
    }
}

namespace {

bool IsFace(const QString& name, const char* face) {
    return name.compare(QLatin1String(face), Qt::CaseInsensitive) == 0;
}

} // namespace

char16_t SymbolBulletCharacter(const QString& fontName, char16_t glyph) {
    // Accepts a glyph as U+F0xx or as the bare byte: 0xF0B7 and 0xB7 both become 0xB7. Anything
    // else, such as U+2022, becomes 0 and is answered with 0, as is glyph number 0 itself.
    const unsigned char g = glyph >= 0xF000 && glyph <= 0xF0FF ? glyph - 0xF000 : glyph < 0x100 ? glyph : 0;
    if (g == 0)
        return 0;
    if (fontName.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive)) {
        switch (g) {
        case 0x6C: return u'\u25CF'; // ●
        case 0x6E: return u'\u25A0'; // ■
        case 0x6F: return u'\u25A1'; // □
        case 0x71: return u'\u2751'; // ❑
        case 0x76: return u'\u2756'; // ❖
        case 0x77: return u'\u2B25'; // ⬥
        case 0x9F: return u'\u2022'; // •
        case 0xA1: return u'\u25CB'; // ○
        case 0xA7: return u'\u25AA'; // ▪
        case 0xA8: return u'\u25FB'; // ◻
        case 0xD8: return u'\u27A2'; // ➢
        case 0xE0: return u'\u2192'; // →
        case 0xE8: return u'\u2794'; // ➔
        case 0xF0: return u'\u21E8'; // ⇨
        case 0xFB: return u'\u2717'; // ✗
        case 0xFC: return u'\u2713'; // ✓
        case 0xFE: return u'\u2611'; // ☑
        default: return 0;
        }
    }
    if (IsFace(fontName, "Courier New") && glyph == u'o')
        return u'\u25E6'; // ◦, the second level of a bulleted list
    if (IsFace(fontName, "Symbol")) {
        switch (g) {
        case 0xB7: return u'\u2022'; // •
        case 0xA8: return u'\u2666'; // ♦
        case 0xAE: return u'\u2192'; // →
        case 0xD8: return u'\u00AC'; // ¬
        case 0x2D: return u'\u2212'; // −
        case 0x6F: return u'\u03BF'; // ο
        default: return 0;
        }
    }
    return 0;
}

RtfCodePageDecoder::RtfCodePageDecoder() = default;
RtfCodePageDecoder::~RtfCodePageDecoder() = default;

namespace {

// Qt's names for a code page, best first (ICU knows the Windows and most Mac ones).
std::unique_ptr<QStringDecoder> MakeDecoder(int codePage) {
    const QByteArray number = QByteArray::number(codePage);
    const char* named = nullptr;
    // A name set here replaces the "windows-" guess, which cannot fit the Mac numbers. Page 874 is
    // tried as windows-874, cp874 and IBM874; page 10001 as Shift_JIS, cp10001 and IBM10001.
    switch (codePage) {
    case 10000: named = "macintosh"; break;
    case 10001: named = "Shift_JIS"; break;
    case 10002: named = "Big5"; break;
    case 10003: named = "windows-949"; break;
    case 10006: named = "x-mac-greek"; break;
    case 10007: named = "x-mac-cyrillic"; break;
    case 10008: named = "GBK"; break;
    case 10021: named = "windows-874"; break;
    case 10029: named = "x-mac-centraleurope"; break;
    case 10081: named = "x-mac-turkish"; break;
    default: break;
    }
    const QByteArray names[] = {
        named ? QByteArray(named) : "windows-" + number,
        "cp" + number,
        "IBM" + number,
    };
    for (const QByteArray& name : names) {
        // Stateless means that half a character at the end of one decode call is not kept for the
        // next. One converter can therefore serve unrelated pieces of text, but a lead byte and
        // its trail byte must arrive in the same call.
        auto decoder =
            std::make_unique<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
        if (decoder->isValid())
            return decoder;
    }
    return nullptr;
}

} // namespace

// Adds to the end of out and leaves what is already there. In a double-byte page, bytes must hold
// whole characters.
void RtfCodePageDecoder::Append(int codePage, const std::string& bytes, QString& out) {
    if (bytes.empty())
        return;
    const qsizetype at = out.size();
    // LastMap is set only for pages that have a table, so a match here needs neither the map
    // lookup nor the checks below.
    if (LastMap && codePage == LastCodePage) {
        // One byte gives exactly one UTF-16 unit on this path, so the final size is known and the
        // units are written in place. The data pointer is taken after the resize, which may move
        // the buffer.
        out.resize(at + qsizetype(bytes.size()));
        char16_t* to = reinterpret_cast<char16_t*>(out.data() + at);
        for (char b : bytes)
            *to++ = (*LastMap)[static_cast<unsigned char>(b)];
        return;
    }
    if (codePage == 1251) {
        out.resize(at + qsizetype(bytes.size()));
        DecodeCp1251Into(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(out.data() + at));
        return;
    }
    if (codePage == SymbolCodePage) {
        out.resize(at + qsizetype(bytes.size()));
        char16_t* to = reinterpret_cast<char16_t*>(out.data() + at);
        for (char b : bytes)
            *to++ = char16_t(0xF000 + static_cast<unsigned char>(b));
        return;
    }
    auto it = Decoders.find(codePage);
    if (it == Decoders.end()) {
        // Opening a converter is costly; a document naming ever new code pages gets Latin-1
        // for the rest instead of a converter each.
        if (Decoders.size() >= MaxDecoders) {
            out += QLatin1String(bytes.data(), qsizetype(bytes.size()));
            return;
        }
        // The entry is stored even if no converter was found. Both its pointers are then null, the
        // names are not tried again, and the page still counts towards MaxDecoders.
        Entry entry;
        entry.Decoder = MakeDecoder(codePage);
        if (entry.Decoder && !IsDoubleByteCodePage(codePage)) {
            // A single-byte code page becomes a table: each byte is one character.
            auto map = std::make_unique<std::array<char16_t, 256>>();
            for (int b = 0; b < 256; ++b) {
                const char byte = char(b);
                // A byte that does not decode to exactly one unit keeps its own value, 0x81
                // becoming U+0081, so the table has no gaps.
                const QString c = entry.Decoder->decode(QByteArrayView(&byte, 1));
                (*map)[size_t(b)] = c.size() == 1 ? c.at(0).unicode() : char16_t(b);
            }
            entry.Map = std::move(map);
            entry.Decoder.reset();
        }
        it = Decoders.emplace(codePage, std::move(entry)).first;
    }
    if (it->second.Map) {
        // The pointer stays good for the decoder's lifetime: the table is owned through a
        // unique_ptr, and entries are never removed from Decoders.
        LastCodePage = codePage;
        LastMap = it->second.Map.get();
        const std::array<char16_t, 256>& map = *it->second.Map;
        out.resize(at + qsizetype(bytes.size()));
        char16_t* to = reinterpret_cast<char16_t*>(out.data() + at);
        for (char b : bytes)
            *to++ = map[static_cast<unsigned char>(b)];
        return;
    }
    if (it->second.Decoder) {
        out += it->second.Decoder->decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        return;
    }
    out += QLatin1String(bytes.data(), qsizetype(bytes.size()));
}

} // namespace dz
