#include "platform/base/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>

using namespace dz;

TEST(TextCodec, EveryWindows1251ByteMapsToItsOwnCharacterAndBack) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    DecodedText decoded = DecodeText(all);
    ASSERT_EQ(decoded.Encoding, TextEncoding::Windows1251);
    ASSERT_EQ(decoded.Text.size(), 256u);
    EXPECT_EQ(std::set<char16_t>(decoded.Text.begin(), decoded.Text.end()).size(), 256u);
    EXPECT_EQ(decoded.Text[0xC0], u'А');
    EXPECT_EQ(decoded.Text[0xFF], u'я');
    EXPECT_EQ(decoded.Text[0xA8], u'Ё');
    EXPECT_EQ(decoded.Text[0x88], u'€');
    EXPECT_EQ(decoded.Text[0xB9], u'№');
    EXPECT_EQ(decoded.Text[0x98], char16_t(0x98));

    TextEncoding used = TextEncoding::Utf8;
    EXPECT_EQ(EncodeText(decoded.Text, TextEncoding::Windows1251, &used), all);
    EXPECT_EQ(used, TextEncoding::Windows1251);
}

TEST(TextCodec, ValidUtf8StaysUtf8) {
    const std::string text = "plain ASCII line\r\nПривет, мир € 𝄞 end";
    DecodedText decoded = DecodeText(text);
    EXPECT_EQ(decoded.Encoding, TextEncoding::Utf8);
    EXPECT_EQ(decoded.Text, u"plain ASCII line\r\nПривет, мир € 𝄞 end");
    TextEncoding used = TextEncoding::Windows1251;
    EXPECT_EQ(EncodeText(decoded.Text, TextEncoding::Utf8, &used), text);
    EXPECT_EQ(used, TextEncoding::Utf8);
    EXPECT_EQ(DecodeText(std::string()).Encoding, TextEncoding::Utf8);
}

TEST(TextCodec, InvalidUtf8FallsBackToWindows1251AndRoundTrips) {
    // Each is invalid UTF-8 somewhere after a valid stretch, so the whole text is 1251.
    const std::string cases[] = {
        "caf\xC3\xA9 \xCF\xF0\xE8\xE2\xE5\xF2",   // valid é, then 1251 "Привет"
        std::string("abc\xC3", 4),                 // truncated sequence at the end
        "\xC0\xAF",                                // overlong "/"
        "\xED\xA0\x80",                            // encoded surrogate
        "\xF4\x90\x80\x80",                        // above U+10FFFF
        "\x80 lone continuation",
        std::string("long ASCII prefix to pass the 8-byte path\xFF"),
    };
    for (const std::string& bytes : cases) {
        EXPECT_FALSE(IsValidUtf8(bytes.data(), bytes.size())) << bytes;
        DecodedText decoded = DecodeText(bytes);
        EXPECT_EQ(decoded.Encoding, TextEncoding::Windows1251) << bytes;
        EXPECT_EQ(EncodeText(decoded.Text, decoded.Encoding), bytes);
    }
    EXPECT_EQ(DecodeText(cases[0]).Text, u"cafГ© Привет");
}

TEST(TextCodec, UnrepresentableCharacterIsWrittenAsUtf8) {
    const std::u16string text = u"Привет 日本 𝄞";
    TextEncoding used = TextEncoding::Windows1251;
    std::string bytes = EncodeText(text, TextEncoding::Windows1251, &used);
    EXPECT_EQ(used, TextEncoding::Utf8);
    EXPECT_EQ(DecodeText(bytes).Text, text);

    // A lone surrogate cannot be stored anywhere: it becomes U+FFFD and the rest survives.
    std::u16string lone = u"a";
    lone += char16_t(0xD800);
    lone += u"b";
    EXPECT_EQ(EncodeText(lone, TextEncoding::Utf8), "a\xEF\xBF\xBD" "b");
}

// UTF-16 with its byte-order mark is read as such and written back in the same byte order,
// mark included; with an odd length, the bytes are single-byte text.
TEST(TextCodec, Utf16WithAMarkRoundTripsInItsOwnByteOrder) {
    const std::string le("\xFF\xFE" "a\0\r\0\n\0\x1F\x04=\xD8\x1E\xDD\x00\xD8", 16); // "a", CR LF, П, a pair, a lone high surrogate
    std::string be;
    for (size_t i = 0; i < le.size(); i += 2)
        be += std::string{le[i + 1], le[i]};
    const struct {
        const char* Name;
        std::string Bytes;
        TextEncoding Encoding;
    } cases[] = {
        {"little endian", le, TextEncoding::Utf16LE},
        {"big endian", be, TextEncoding::Utf16BE},
        {"mark alone", "\xFF\xFE", TextEncoding::Utf16LE},
        {"odd length", le + "x", TextEncoding::Windows1251},
        {"no mark", le.substr(2), TextEncoding::Windows1251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const DecodedText decoded = DecodeText(c.Bytes);
        EXPECT_EQ(decoded.Encoding, c.Encoding);
        if (c.Encoding != TextEncoding::Windows1251) {
            EXPECT_EQ(decoded.Text[0], u'\xFEFF');
            EXPECT_EQ(decoded.Text.size(), c.Bytes.size() / 2);
        }
        TextEncoding used = TextEncoding::Utf8;
        EXPECT_EQ(EncodeText(decoded.Text, decoded.Encoding, &used), c.Bytes);
        EXPECT_EQ(used, c.Encoding);
    }
    EXPECT_EQ(DecodeText(le).Text.substr(1, 5), std::u16string(u"a\r\nП\xD83D"));
}

// UTF-16 without a byte-order mark is recognised by its zero bytes, which lie beside ASCII
// characters always on the same side, and is written back byte for byte; zero bytes in any
// other pattern leave the bytes single-byte text.
TEST(TextCodec, Utf16WithoutAMarkIsRecognisedOnlyWhenPlain) {
    auto utf16 = [](const std::u16string& text, bool bigEndian) {
        std::string bytes;
        for (char16_t c : text) {
            const char lo = char(c & 0xFF), hi = char(c >> 8);
            bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return bytes;
    };
    const std::u16string english = u"Line one\r\nLine two\r\n";
    const std::u16string russian = u"Привет, мир\r\nЁлка — 一\r\n";
    std::string binary;
    for (int i = 0; i < 512; ++i)
        binary += char((i * 37) % 5 == 0 ? 0 : (i * 91) & 0xFF);
    const struct {
        const char* Name;
        std::string Bytes;
        TextEncoding Encoding;
    } cases[] = {
        {"English, little endian", utf16(english, false), TextEncoding::Utf16LE},
        {"English, big endian", utf16(english, true), TextEncoding::Utf16BE},
        {"Russian and a CJK character, little endian", utf16(russian, false), TextEncoding::Utf16LE},
        {"Russian and a CJK character, big endian", utf16(russian, true), TextEncoding::Utf16BE},
        {"odd length", utf16(english, false) + "x", TextEncoding::Utf8},
        {"zero bytes on both sides", binary, TextEncoding::Windows1251},
        {"no zero bytes", utf16(u"Привет", false), TextEncoding::Utf8},
        {"only zero bytes", std::string(8, '\0'), TextEncoding::Utf8},
        {"a zero byte in single-byte text", std::string("ab\0cd\nef", 8), TextEncoding::Utf8},
        {"a few zero bytes", std::string("hello\0world!\0\xe9", 14), TextEncoding::Windows1251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const DecodedText decoded = DecodeText(c.Bytes);
        EXPECT_EQ(decoded.Encoding, c.Encoding);
        if (c.Encoding == TextEncoding::Utf16LE || c.Encoding == TextEncoding::Utf16BE) {
            EXPECT_EQ(decoded.Text, c.Name[0] == 'E' ? english : russian);
        }
        EXPECT_EQ(EncodeText(decoded.Text, decoded.Encoding), c.Bytes);
    }
}

// A text encoded in pieces gives the bytes of the whole text encoded at once, wherever the
// cuts fall: inside a surrogate pair, right after a lone surrogate, at either end.
TEST(TextCodec, EncodingInPiecesMatchesEncodingWhole) {
    std::u16string text = u"aП\r\n𝄞é日";
    text += char16_t(0xD800); // lone high surrogate, then a letter
    text += u"x";
    text += char16_t(0xDC00); // lone low surrogate
    text += u"𝄞";
    text += char16_t(0xDBFF); // lone high surrogate at the very end
    const std::u16string fits = u"Привет, мир\r\n№ 5 — “ок”";
    const struct {
        std::u16string Text;
        TextEncoding Encoding;
    } cases[] = {
        {text, TextEncoding::Utf8},
        {text, TextEncoding::Utf16LE},
        {text, TextEncoding::Utf16BE},
        {fits, TextEncoding::Windows1251},
    };
    for (const auto& c : cases) {
        const std::string whole = EncodeText(c.Text, c.Encoding);
        for (size_t cut1 = 0; cut1 <= c.Text.size(); ++cut1) {
            for (size_t cut2 = cut1; cut2 <= c.Text.size(); ++cut2) {
                TextEncoder encoder(c.Encoding);
                std::string out;
                const std::u16string_view all = c.Text;
                encoder.Encode(all.substr(0, cut1), out);
                encoder.Encode(all.substr(cut1, cut2 - cut1), out);
                encoder.Encode(all.substr(cut2), out);
                encoder.Finish(out);
                ASSERT_EQ(out, whole) << int(c.Encoding) << " cut at " << cut1 << ", " << cut2;
                // Pieces of one-byte characters may come as bytes (a store keeps them so).
                TextEncoder bytes(c.Encoding);
                std::string viaBytes;
                for (const std::u16string_view piece : {all.substr(0, cut1), all.substr(cut1, cut2 - cut1), all.substr(cut2)}) {
                    if (std::all_of(piece.begin(), piece.end(), [](char16_t ch) { return ch < 0x100; })) {
                        const std::string narrow(piece.begin(), piece.end());
                        bytes.Encode(reinterpret_cast<const uint8_t*>(narrow.data()), narrow.size(), viaBytes);
                    } else {
                        bytes.Encode(piece, viaBytes);
                    }
                }
                bytes.Finish(viaBytes);
                ASSERT_EQ(viaBytes, whole) << int(c.Encoding) << " in bytes, cut at " << cut1 << ", " << cut2;
            }
        }
    }
    EXPECT_TRUE(FitsWindows1251(fits));
    EXPECT_FALSE(FitsWindows1251(u"Привет 日本"));
}
