#pragma once
// Document and settings bytes: UTF-16 (little or big endian) when they have an even length
// and begin with its byte-order mark or plainly are UTF-16 without one, UTF-8 when they are valid UTF-8, otherwise
// Windows-1251 with every byte value mapped to its own character, so a file read and written
// back unchanged comes back byte for byte. A byte-order mark is kept in the text as U+FEFF,
// so it is written back with it. The encoding a text was read in is kept for writing it back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dz {

enum class TextEncoding { Utf8, Windows1251, Utf16LE, Utf16BE };

// How much of the start of a file decides whether it is UTF-16 without a byte-order mark.
constexpr size_t Utf16SampleBytes = 64 * 1024;

// The UTF-16 encoding of size bytes (which must be of even length) that begin with its
// byte-order mark, or that plainly are UTF-16 without one: zero bytes beside the others in
// the pattern of mostly ASCII text, always on the same side (see TextCodec.cpp). data holds
// the first min(size, Utf16SampleBytes) bytes at least. False for anything else.
bool DetectUtf16(const char* data, size_t size, TextEncoding& encoding);

// Decodes UTF-16 (size rounded down to whole units) into out, which must have room for
// size / 2 units; returns the number of units. Unpaired surrogates are kept as they are.
size_t DecodeUtf16Into(const char* data, size_t size, bool bigEndian, char16_t* out);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char* data, size_t size);

// The character a Windows-1251 byte stands for. 0x98, unassigned in the code page, maps to
// U+0098 so that it survives a round trip.
char16_t Cp1251ToUnicode(unsigned char byte);

// The Windows-1251 byte for a character, or -1 when the code page has none.
int UnicodeToCp1251(char16_t ch);

// Decodes valid UTF-8 into out, which must have room for size characters (UTF-8 never
// needs more UTF-16 units than bytes). Returns the number of units written.
size_t DecodeUtf8Into(const char* data, size_t size, char16_t* out);

// Decodes Windows-1251 into out (room for size characters); returns size.
size_t DecodeCp1251Into(const char* data, size_t size, char16_t* out);

struct DecodedText {
    std::u16string Text;
    TextEncoding Encoding = TextEncoding::Utf8;
};

// UTF-16 (with a byte-order mark or plainly without), UTF-8 when the bytes are valid UTF-8, else Windows-1251.
DecodedText DecodeText(const char* data, size_t size);
inline DecodedText DecodeText(const std::string& bytes) { return DecodeText(bytes.data(), bytes.size()); }

// Encodes text in the requested encoding. When the text holds a character Windows-1251
// cannot represent, the whole text is written as UTF-8 instead (no character is ever lost)
// and *used says so. UTF-16 holds every text as it stands; in UTF-8 a lone surrogate, which
// it cannot hold, becomes U+FFFD.
std::string EncodeText(const std::u16string& text, TextEncoding requested, TextEncoding* used = nullptr);

// Whether every character of the text has a Windows-1251 byte.
bool FitsWindows1251(std::u16string_view text);

// Encodes a text piece after piece, byte for byte as EncodeText encodes it whole, so a large
// document is written without its whole encoding in memory. A surrogate pair split between two
// pieces is joined. For Windows-1251 every piece must fit it (see FitsWindows1251).
class TextEncoder {
public:
    explicit TextEncoder(TextEncoding encoding) : encoding_(encoding) {}
    // Appends the piece's bytes to out.
    void Encode(std::u16string_view piece, std::string& out);
    // The same for characters given one byte each (U+0000..U+00FF).
    void Encode(const uint8_t* chars, size_t count, std::string& out);
    // Appends what is held back from the last piece (a lone high surrogate at the very end).
    void Finish(std::string& out);

private:
    TextEncoding encoding_;
    char16_t held_ = 0; // a high surrogate that ended the last piece
};

// Convenience for short texts: the UTF-8 form of a UTF-16 text, and back (bytes that are
// not valid UTF-8 read as Windows-1251, as documents do).
std::string ToUtf8(const std::u16string& text);
std::u16string FromUtf8(const std::string& text);

} // namespace dz
