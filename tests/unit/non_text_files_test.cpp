// Telling files that are not text from text files by their first bytes, and whether a
// plain-text save (every line break written as CR LF) would change such a file.

#include "shared/NonTextFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dz;

namespace {

// Writes each UTF-16 code unit as two bytes in the chosen order and adds no byte order mark, so a
// caller that wants one starts its text with U+FEFF. The letter a (0x0061) becomes 61 00 in little
// endian and 00 61 in big endian.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (char16_t ch : text) {
        const char low = char(ch & 0xFF), high = char(ch >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string Repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

// Being text depends on the share of stray control characters: 31 letters and one \x01 make one in
// 32 and still pass, while 29 letters, \x01 and a line feed make one in 31 and fail. Damage is
// expected only for bytes that are not text, however a save would change the line ends of a text.
TEST(NonTextFiles, TextsAndOtherFilesTold) {
    const struct Case {
        const char* Name;
        // Cases with a zero byte pass a length to the constructor, because a plain literal would
        // end at the first zero: "ab\0cd\n" with length 6 keeps the cd and the line feed.
        std::string Bytes;
        // Characters are judged after decoding: the letter a in UTF-16 LE is 61 00, which has a
        // zero byte but no zero character, so it still passes as text.
        TextEncoding Encoding;
        bool Whole; // the bytes are all of the file
        bool Text;
        bool Damaged; // by a save
    } cases[] = {
        {"empty", "", TextEncoding::Utf8, true, true, false},
        {"LF line ends", "one\ntwo\n", TextEncoding::Utf8, true, true, false},
        {"CR line ends", "one\rtwo\r", TextEncoding::Utf8, true, true, false},
        {"mixed line ends", "a\nb\rc\r\nd", TextEncoding::Utf8, true, true, false},
        {"the part of a long text", "one\ntwo\n", TextEncoding::Utf8, false, true, false},
        {"tab, form feed, vertical tab, escape", "\tx\f\vy \x1b[1mbold\x1b[0m\n", TextEncoding::Utf8, true, true, false},
        {"overstruck manual page", "N\bNA\bAM\bME\bE\n", TextEncoding::Utf8, true, true, false},
        {"UTF-8 Russian", "\xd1\x82\xd0\xb5\xd0\xba\xd1\x81\xd1\x82\n", TextEncoding::Utf8, true, true, false},
        {"Windows-1251, C1 byte values", "\x80\x98\x9f\xcf\xf0\xe8\n", TextEncoding::Windows1251, true, true, false},
        {"UTF-16 LE: zero bytes, no zero character", Utf16(u"\ufeffa\nb\r\n", false), TextEncoding::Utf16LE, true, true, false},
        {"UTF-16 BE", Utf16(u"\ufeffa\nb\r\n", true), TextEncoding::Utf16BE, true, true, false},
        {"one stray control in a long line", Repeat("x", 40) + "\x07\n", TextEncoding::Utf8, true, true, false},
        {"a control in 32 characters", Repeat("x", 31) + "\x01", TextEncoding::Utf8, true, true, false},
        {"a control in 31 characters", Repeat("x", 29) + "\x01\n", TextEncoding::Utf8, true, false, true},
        {"delete counts against text", Repeat("\177abc", 8) + "\n", TextEncoding::Utf8, true, false, true},
        {"PNG header", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), TextEncoding::Windows1251, true, false, true},
        {"a zero byte, a lone LF", std::string("ab\0cd\n", 6), TextEncoding::Utf8, true, false, true},
        {"a zero byte, a lone CR at the end", std::string("ab\0cd\r", 6), TextEncoding::Utf8, true, false, true},
        {"a zero byte, CR LF pairs only", std::string("a\0b\r\nc\r\n", 8), TextEncoding::Utf8, true, false, false},
        {"a zero byte, no line break, the start of a file", std::string("a\0b", 3), TextEncoding::Utf8, false, false, true},
        {"UTF-16 with a zero character", Utf16(std::u16string(u"a\0b\n", 4), false), TextEncoding::Utf16LE, true, false, true},
        {"control bytes without a zero", Repeat("\x01\x02\x03\x04", 4) + "\n", TextEncoding::Windows1251, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LooksLikeText(c.Bytes, c.Encoding), c.Text);
        // A save leaves CR LF pairs as they are, so "a\0b\r\nc\r\n" is not damaged. When the bytes
        // are just the start of a file and hold no line break, as in "a\0b", the rest may hold a
        // lone CR or LF, and the answer is damage.
        EXPECT_EQ(SaveWouldDamage(c.Bytes, c.Whole, c.Encoding), c.Damaged);
    }
}

// Read from the file itself: its start only, whatever its size; nothing but a regular file.
TEST(NonTextFiles, ReadFromTheFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string dir = folder.path().toStdString();
    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // EXPECT and not ASSERT, since a failed ASSERT returns without a value and this lambda
        // returns the path.
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
        return path;
    };
    // Not text at its start, no line break in the sample: the rest is not looked at.
    const std::string longBinary = write("long.bin", std::string(NonTextSampleBytes, '\0') + "tail");
    const std::string shortBinary = write("short.bin", std::string("\0\0\r\n", 4));
    const std::string damaged = write("damaged.bin", std::string("\0\n", 2));
    // 140000 bytes with lone LF line ends: a save would rewrite them as CR LF, yet in a text that
    // does not count as damage.
    const std::string text = write("text.txt", Repeat("a line\n", 20000));
    const std::string pipe = dir + "/pipe";
    // No process opens the other end, so an open that waits for a writer would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    EXPECT_TRUE(SaveWouldDamageFile(longBinary, TextEncoding::Utf8));
    EXPECT_FALSE(SaveWouldDamageFile(shortBinary, TextEncoding::Utf8));
    EXPECT_TRUE(SaveWouldDamageFile(damaged, TextEncoding::Utf8));
    EXPECT_FALSE(SaveWouldDamageFile(text, TextEncoding::Utf8));
    EXPECT_FALSE(SaveWouldDamageFile(pipe, TextEncoding::Utf8)); // returns at once, without a writer
    // False does not mean that the file is text: a missing file gets the same answer as a pipe.
    EXPECT_FALSE(SaveWouldDamageFile(dir + "/missing", TextEncoding::Utf8));
}
