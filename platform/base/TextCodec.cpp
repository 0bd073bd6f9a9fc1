#include "platform/base/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace dz {
namespace {

// 0x80..0xBF of Windows-1251; 0xC0..0xFF are U+0410..U+044F and 0x00..0x7F are ASCII.
constexpr char16_t HighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

struct Cp1251Tables {
    std::array<char16_t, 256> ToUnicode{};
    // Characters below U+0500 index directly; the few in U+2000.. are looked up in Punct.
    std::array<int16_t, 0x500> Low{};
    std::array<int16_t, 0x200> Punct{}; // U+2000..U+21FF

    Cp1251Tables() {
        Low.fill(-1);
        Punct.fill(-1);
        for (int b = 0; b < 256; ++b) {
            char16_t ch = b < 0x80 ? char16_t(b) : b < 0xC0 ? HighHalf[b - 0x80] : char16_t(0x0410 + b - 0xC0);
            ToUnicode[b] = ch;
            if (ch < 0x500)
                Low[ch] = int16_t(b);
            else
                Punct[ch - 0x2000] = int16_t(b);
        }
    }
};

const Cp1251Tables& Tables() {
    static const Cp1251Tables tables;
    return tables;
}

inline bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

char16_t Cp1251ToUnicode(unsigned char byte) { return Tables().ToUnicode[byte]; }

int UnicodeToCp1251(char16_t ch) {
    const Cp1251Tables& t = Tables();
    if (ch < 0x500)
        return t.Low[ch];
    if (ch >= 0x2000 && ch < 0x2200)
        return t.Punct[ch - 0x2000];
    return -1;
}

bool IsValidUtf8(const char* data, size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    while (p < end) {
        // Plain ASCII runs are the common case: test eight bytes at a time.
        while (end - p >= 8) {
            uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            if (chunk & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        if (c < 0xC2)
            return false; // continuation byte or overlong two-byte lead
        if (c < 0xE0) {
            if (end - p < 2 || !IsCont(p[1]))
                return false;
            p += 2;
        } else if (c < 0xF0) {
            if (end - p < 3 || !IsCont(p[1]) || !IsCont(p[2]))
                return false;
            if (c == 0xE0 && p[1] < 0xA0)
                return false; // overlong
            if (c == 0xED && p[1] >= 0xA0)
                return false; // surrogate
            p += 3;
        } else if (c < 0xF5) {
            if (end - p < 4 || !IsCont(p[1]) || !IsCont(p[2]) || !IsCont(p[3]))
                return false;
            if (c == 0xF0 && p[1] < 0x90)
                return false; // overlong
            if (c == 0xF4 && p[1] >= 0x90)
                return false; // above U+10FFFF
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

size_t DecodeUtf8Into(const char* data, size_t size, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    char16_t* o = out;
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
#ifdef __SSE2__
            // ASCII runs are the common case: widen sixteen bytes at a time, and the ASCII
            // bytes before the first that is not at once.
            if (end - p >= 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(bytes, zero));
                const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
                const int ascii = high ? __builtin_ctz(high) : 16;
                p += ascii;
                o += ascii;
                continue;
            }
#endif
            *o++ = c;
            ++p;
        } else if (c < 0xE0) {
            *o++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            *o++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            uint32_t cp = ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
            p += 4;
        }
    }
    return size_t(o - out);
}

size_t DecodeCp1251Into(const char* data, size_t size, char16_t* out) {
    const char16_t* table = Tables().ToUnicode.data();
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        out[i] = table[p[i]];
    return size;
}

bool DetectUtf16(const char* data, size_t size, TextEncoding& encoding) {
    if (size < 2 || size % 2 != 0)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    if (p[0] == 0xFF && p[1] == 0xFE) {
        encoding = TextEncoding::Utf16LE;
        return true;
    }
    if (p[0] == 0xFE && p[1] == 0xFF) {
        encoding = TextEncoding::Utf16BE;
        return true;
    }
    // Without a mark: an ASCII character in UTF-16 is its byte beside a zero byte, always on
    // the same side. Text in a single-byte encoding or UTF-8 holds no zero bytes, and other
    // binary data holds them on both sides alike or here and there, so the pattern must be
    // plain: the opposite one rare (it occurs in real UTF-16 only as characters such as U+4E00
    // whose low byte is zero), and either most units ASCII, or enough of them with the other
    // units' high bytes in one or two blocks of the character table, as in a text of one
    // script with ASCII punctuation, spaces and line breaks.
    const size_t units = std::min(size, Utf16SampleBytes) / 2;
    size_t little = 0, big = 0;
    size_t highLittle[256] = {}, highBig[256] = {}; // the high bytes, read either way round
    for (size_t i = 0; i < units; ++i) {
        const unsigned char even = p[2 * i], odd = p[2 * i + 1];
        little += even != 0 && odd == 0;
        big += odd != 0 && even == 0;
        ++highLittle[odd];
        ++highBig[even];
    }
    auto topTwo = [](const size_t* counts) {
        size_t first = 0, second = 0;
        for (int b = 0; b < 256; ++b) {
            if (counts[b] > first) {
                second = first;
                first = counts[b];
            } else if (counts[b] > second) {
                second = counts[b];
            }
        }
        return first + second;
    };
    auto plain = [units, &topTwo](size_t ours, size_t theirs, const size_t* high) {
        if (ours < 4 || theirs * 8 > ours) // a few zero bytes are no pattern yet
            return false;
        return ours * 2 >= units || (ours * 8 >= units && topTwo(high) * 10 >= units * 9);
    };
    if (plain(little, big, highLittle))
        encoding = TextEncoding::Utf16LE;
    else if (plain(big, little, highBig))
        encoding = TextEncoding::Utf16BE;
    else
        return false;
    return true;
}

size_t DecodeUtf16Into(const char* data, size_t size, bool bigEndian, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const size_t n = size / 2;
    const int hi = bigEndian ? 0 : 1;
    for (size_t i = 0; i < n; ++i)
        out[i] = char16_t((p[2 * i + hi] << 8) | p[2 * i + 1 - hi]);
    return n;
}

DecodedText DecodeText(const char* data, size_t size) {
    DecodedText result;
    if (DetectUtf16(data, size, result.Encoding)) {
        result.Text.resize(size / 2);
        DecodeUtf16Into(data, size, result.Encoding == TextEncoding::Utf16BE, result.Text.data());
        return result;
    }
    result.Encoding = IsValidUtf8(data, size) ? TextEncoding::Utf8 : TextEncoding::Windows1251;
    result.Text.resize(size);
    size_t n = result.Encoding == TextEncoding::Utf8 ? DecodeUtf8Into(data, size, result.Text.data())
                                                    : DecodeCp1251Into(data, size, result.Text.data());
    result.Text.resize(n);
    return result;
}

namespace {

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// Appends the UTF-8 form of n units; a lone surrogate becomes U+FFFD. A high surrogate at
// the very end is written as U+FFFD too: the caller holds it back when more text follows.
void AppendUtf8(const char16_t* p, size_t n, std::string& out) {
    // Block by block, so the room made ahead (three bytes a unit) stays small.
    constexpr size_t Block = 16384;
    size_t i = 0;
    while (i < n) {
        const size_t blockEnd = std::min(n, i + Block);
        const size_t at = out.size();
        // Three bytes a unit at most, and one more for a pair that ends past the block.
        out.resize(at + 3 * (blockEnd - i) + 1);
        auto* const begin = reinterpret_cast<unsigned char*>(out.data()) + at;
        unsigned char* o = begin;
        while (i < blockEnd) {
            // Plain ASCII runs are the common case: take them four units at a time.
            while (blockEnd - i >= 4) {
                uint64_t units;
                std::memcpy(&units, p + i, 8);
                if (units & 0xFF80FF80FF80FF80ULL)
                    break;
                o[0] = static_cast<unsigned char>(p[i]);
                o[1] = static_cast<unsigned char>(p[i + 1]);
                o[2] = static_cast<unsigned char>(p[i + 2]);
                o[3] = static_cast<unsigned char>(p[i + 3]);
                o += 4;
                i += 4;
            }
            if (i >= blockEnd)
                break;
            uint32_t c = p[i++];
            if (c < 0x80) {
                *o++ = static_cast<unsigned char>(c);
            } else if (c < 0x800) {
                *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
                *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else {
                if (IsHighSurrogate(char16_t(c)) && i < n && IsLowSurrogate(p[i])) {
                    uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (p[i] - 0xDC00);
                    ++i;
                    *o++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
                    *o++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
                    *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                    *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                    continue;
                }
                if (IsHighSurrogate(char16_t(c)) || IsLowSurrogate(char16_t(c)))
                    c = 0xFFFD;
                *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
                *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            }
        }
        out.resize(at + size_t(o - begin));
    }
}

void AppendUtf16(const char16_t* p, size_t n, bool bigEndian, std::string& out) {
    const size_t at = out.size();
    out.resize(at + 2 * n);
    char* o = out.data() + at;
    const int hi = bigEndian ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        o[2 * i + hi] = static_cast<char>(p[i] >> 8);
        o[2 * i + 1 - hi] = static_cast<char>(p[i] & 0xFF);
    }
}

inline int Cp1251Byte(const Cp1251Tables& t, char16_t c) {
    return c < 0x500 ? t.Low[c] : (c >= 0x2000 && c < 0x2200) ? t.Punct[c - 0x2000] : -1;
}

// Appends the Windows-1251 bytes of n units; false (out unchanged) when one has none.
bool AppendCp1251(const char16_t* p, size_t n, std::string& out) {
    const Cp1251Tables& t = Tables();
    const size_t at = out.size();
    out.resize(at + n);
    char* o = out.data() + at;
    for (size_t i = 0; i < n; ++i) {
        const int b = Cp1251Byte(t, p[i]);
        if (b < 0) {
            out.resize(at);
            return false;
        }
        o[i] = static_cast<char>(b);
    }
    return true;
}

} // namespace

bool FitsWindows1251(std::u16string_view text) {
    const Cp1251Tables& t = Tables();
    for (char16_t c : text)
        if (Cp1251Byte(t, c) < 0)
            return false;
    return true;
}

void TextEncoder::Encode(std::u16string_view piece, std::string& out) {
    switch (encoding_) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        AppendUtf16(piece.data(), piece.size(), encoding_ == TextEncoding::Utf16BE, out);
        return;
    case TextEncoding::Windows1251:
        AppendCp1251(piece.data(), piece.size(), out);
        return;
    case TextEncoding::Utf8:
        break;
    }
    if (piece.empty())
        return;
    if (held_) {
        // The pair split between the pieces is written as one character.
        const char16_t pair[2] = {held_, piece[0]};
        const bool joined = IsLowSurrogate(piece[0]);
        AppendUtf8(pair, joined ? 2 : 1, out);
        held_ = 0;
        if (joined)
            piece.remove_prefix(1);
    }
    if (!piece.empty() && IsHighSurrogate(piece.back())) {
        held_ = piece.back();
        piece.remove_suffix(1);
    }
    AppendUtf8(piece.data(), piece.size(), out);
}

void TextEncoder::Encode(const uint8_t* chars, size_t count, std::string& out) {
    if (count == 0)
        return; // a surrogate held back may still meet its other half
    uint8_t high = 0;
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: only their top bits matter.
    __m128i any = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i)));
    if (_mm_movemask_epi8(any))
        high = 0x80;
#endif
    for (; i < count; ++i)
        high |= chars[i];
    const bool bytesAsThey = high < 0x80 && (encoding_ == TextEncoding::Utf8 || encoding_ == TextEncoding::Windows1251);
    if (!bytesAsThey) {
        std::u16string units(chars, chars + count);
        Encode(units, out);
        return;
    }
    // ASCII is itself in both: only a high surrogate held from the piece before goes first.
    Finish(out);
    out.append(reinterpret_cast<const char*>(chars), count);
}

void TextEncoder::Finish(std::string& out) {
    if (held_)
        AppendUtf8(&held_, 1, out);
    held_ = 0;
}

std::string EncodeText(const std::u16string& text, TextEncoding requested, TextEncoding* used) {
    std::string out;
    if (requested == TextEncoding::Windows1251 && !FitsWindows1251(text))
        requested = TextEncoding::Utf8; // no character is ever lost
    if (used)
        *used = requested;
    TextEncoder encoder(requested);
    out.reserve(requested == TextEncoding::Utf8 ? text.size() : text.size() * 2);
    encoder.Encode(text, out);
    encoder.Finish(out);
    return out;
}

std::string ToUtf8(const std::u16string& text) { return EncodeText(text, TextEncoding::Utf8); }

std::u16string FromUtf8(const std::string& text) {
    std::u16string out(text.size(), u'\0');
    const size_t n = IsValidUtf8(text.data(), text.size()) ? DecodeUtf8Into(text.data(), text.size(), out.data())
                                                           : DecodeCp1251Into(text.data(), text.size(), out.data());
    out.resize(n);
    return out;
}

} // namespace dz
