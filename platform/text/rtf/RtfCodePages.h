#pragma once
// Code pages of RTF text: which one a \fcharset names, and decoding bytes in one.

#include <QString>

#include <array>
#include <map>
#include <memory>
#include <string>

class QStringDecoder;

namespace dz {

// The code page of symbol fonts (\fcharset2: Symbol, Wingdings, ...): their bytes are glyph
// numbers, not characters, and are read as U+F0xx as other word processors do.
constexpr int SymbolCodePage = 42;

// The code page of an RTF character set (\fcharset): Windows code pages for the Windows
// character sets (0 ANSI is Windows-1252), Mac code pages for the Mac ones (77 and up),
// SymbolCodePage for 2, and 0 for 1 ("default"), which follows the document's \ansicpg.
int CodePageOfCharset(int charset);

// Whether a code page writes some characters as two bytes (lead byte, trail byte).
bool IsDoubleByteCodePage(int codePage);

// Whether byte is a lead byte in a double-byte code page.
bool IsLeadByte(int codePage, unsigned char byte);

// The character symbol fonts show for U+F0xx (a glyph number in a symbol font), the one other
// programs show for list bullets: • for Symbol's 0xB7, ▪ for Wingdings' 0xA7, ... ; 0 when the
// glyph has no usual stand-in.
char16_t SymbolBulletCharacter(const QString& fontName, char16_t glyph);

// Decodes bytes in code pages: Windows-1251 through the editor's own lossless table, other
// single-byte code pages through a table built once from Qt's converter, double-byte ones
// through the converter itself (one made per code page on first use). A code page Qt does
// not know is read as Latin-1, so no byte is dropped.
class RtfCodePageDecoder {
public:
    RtfCodePageDecoder();
    ~RtfCodePageDecoder();
    RtfCodePageDecoder(const RtfCodePageDecoder&) = delete;
    RtfCodePageDecoder& operator=(const RtfCodePageDecoder&) = delete;

    void Append(int codePage, const std::string& bytes, QString& out);

    // At most this many code pages get a converter; real documents use one or two.
    static constexpr size_t MaxDecoders = 16;

private:
    struct Entry {
        std::unique_ptr<QStringDecoder> Decoder;       // double-byte code pages
        std::unique_ptr<std::array<char16_t, 256>> Map; // single-byte code pages
    };
    std::map<int, Entry> Decoders;
    // The table of the code page used last: most documents decode in one all along.
    int LastCodePage = 0;
    const std::array<char16_t, 256>* LastMap = nullptr;
};

} // namespace dz
