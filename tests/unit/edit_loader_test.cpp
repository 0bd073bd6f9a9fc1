// Loading a document file: decoding, line breaks made CR LF, zero bytes kept, chunk seams,
// and the errors.

#include "platform/base/Errors.h"
#include "platform/files/MappedFile.h"
#include "platform/text/TextLoader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dz;

namespace {

QString Write(const QTemporaryDir& dir, const std::string& bytes, const char* name = "f.txt") {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

std::u16string U(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()).toStdU16String(); }

} // namespace

TEST(EditLoader, DecodesAndMakesEveryLineBreakCrLf) {
    QTemporaryDir dir;
    struct Case {
        const char* Name;
        std::string Bytes;
        std::u16string Text;
        TextEncoding Encoding;
    };
    const Case cases[] = {
        {"empty", "", u"", TextEncoding::Utf8},
        {"LF only", "a\nb\n", u"a\r\nb\r\n", TextEncoding::Utf8},
        {"CR only", "a\rb", u"a\r\nb", TextEncoding::Utf8},
        {"mixed", "a\r\n\n\r\rb\n\r", u"a\r\n\r\n\r\n\r\nb\r\n\r\n", TextEncoding::Utf8},
        {"no final break", "x\r\ny", u"x\r\ny", TextEncoding::Utf8},
        {"zero byte kept", std::string("a\0b\nc", 5), std::u16string(u"a\0b\r\nc", 6),
         TextEncoding::Utf8},
        {"UTF-8", "\xd0\x9f\xd1\x80\xd0\xb8\n\xf0\x9f\x98\x80", U("При\r\n😀"),
         TextEncoding::Utf8},
        {"Windows-1251", "\xcf\xf0\xe8\n\x98", u"При\r\n\u0098", TextEncoding::Windows1251},
        {"truncated UTF-8 at the end", "ok\xd0", u"ok\u0420", TextEncoding::Windows1251},
        {"UTF-16 without a mark", std::string("a\0\r\0\n\0\x1f\x04\n\0", 10), u"a\r\n\u041f\r\n", TextEncoding::Utf16LE},
        {"UTF-16BE without a mark", std::string("\0a\0b\0\r\0\n\x04\x1f", 10), u"ab\r\n\u041f", TextEncoding::Utf16BE},
        {"zero bytes in a short text", std::string("a\0b\r\n\0", 6), std::u16string(u"a\0b\r\n\0", 6), TextEncoding::Utf8},
    };
    for (const Case& c : cases) {
        const LoadedText loaded = LoadTextFile(Write(dir, c.Bytes));
        EXPECT_EQ(loaded.Text.Text(), c.Text) << c.Name;
        EXPECT_EQ(loaded.Encoding, c.Encoding) << c.Name;
    }
}

TEST(EditLoader, SeamsBetweenChunksLoseNothing) {
    // Small chunks put a seam after every byte of a UTF-8 sequence of each length, and between
    // the halves of a CR LF pair; a byte that is not UTF-8 after the first chunk makes the
    // whole file read again as Windows-1251.
    QTemporaryDir dir;
    constexpr size_t Chunk = 8;
    const std::string sequences[] = {"\x41", "\xd0\x9f", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
    for (const std::string& sequence : sequences) {
        for (size_t before = Chunk - sequence.size(); before < Chunk; ++before) {
            SCOPED_TRACE(::testing::Message() << sequence.size() << "-byte sequence after "
                                              << before << " bytes");
            const std::string bytes = std::string(before, 'a') + sequence + "\r\nz";
            const LoadedText loaded =
                detail::LoadTextFileInChunks(Write(dir, bytes), PlainTextCapacity, Chunk);
            EXPECT_EQ(loaded.Encoding, TextEncoding::Utf8);
            EXPECT_EQ(loaded.Text.Text(), U(bytes));
        }
    }
    for (size_t before = 0; before < Chunk; ++before) {
        SCOPED_TRACE(::testing::Message() << "CR LF after " << before << " bytes");
        const std::string bytes = std::string(before, 'a') + "\r\n" + std::string(Chunk, 'b') + "\xff";
        const LoadedText loaded =
            detail::LoadTextFileInChunks(Write(dir, bytes), PlainTextCapacity, Chunk);
        EXPECT_EQ(loaded.Encoding, TextEncoding::Windows1251);
        EXPECT_EQ(loaded.Text.Text(),
                  std::u16string(before, u'a') + u"\r\n" + std::u16string(Chunk, u'b') + u"\u044F");
    }
    // The real chunk size: a sequence straddling the first seam.
    std::string bytes(DefaultChunkBytes - 1, 'a');
    bytes += "\xd0\x9f\r\n";
    const LoadedText loaded = LoadTextFile(Write(dir, bytes));
    ASSERT_EQ(loaded.Encoding, TextEncoding::Utf8);
    EXPECT_EQ(loaded.Text.Copy(DefaultChunkBytes - 2, 4), u"a\u041F\r\n");
}

TEST(EditLoader, MemoryIsWhatTheTextNeeds) {
    // Two-byte and three-byte characters: the text's buffer is reserved at its own size, not
    // at the file's size in bytes.
    QTemporaryDir dir;
    for (const std::string& unit : {std::string("\xd0\x96"), std::string("\xe4\xb8\xad")}) {
        std::string bytes;
        for (int i = 0; i < 200000; ++i)
            bytes += i % 50 == 49 ? std::string("\n") : unit;
        const LoadedText loaded = LoadTextFile(Write(dir, bytes));
        ASSERT_EQ(loaded.Encoding, TextEncoding::Utf8);
        const size_t size = loaded.Text.Length();
        EXPECT_LE(loaded.Text.OwnedBytes(), 2 * (size + size / 10)) << unit.size() << "-byte characters";
    }
}

TEST(EditLoader, AnEndlessStreamStopsAtTheCapacity) {
    // A writer that never stops: reading ends with the capacity error once the bytes read
    // give more characters than fit, not after three times as many bytes; bytes that give no
    // character of their own (UTF-8 continuation bytes) stop it once no text that fits could
    // hold them.
    constexpr int Capacity = 1 << 20;
    const struct {
        char Byte;
        size_t Bound;
    } cases[] = {{'a', size_t(Capacity)}, {'\x80', 3 * size_t(Capacity)}};
    std::signal(SIGPIPE, SIG_IGN);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(static_cast<unsigned char>(c.Byte)));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::atomic<size_t> written{0};
        std::thread writer([&] {
            const std::string block(4096, c.Byte);
            for (;;) {
                const ssize_t put = ::write(fds[1], block.data(), block.size());
                if (put <= 0)
                    break;
                written += static_cast<size_t>(put);
            }
            ::close(fds[1]);
        });
        const QString path = QString("/dev/fd/%1").arg(fds[0]);
        EXPECT_THROW(detail::LoadTextFileInChunks(path, Capacity, 1 << 16), EOutOfResources);
        ::close(fds[0]);
        writer.join();
        EXPECT_LT(written.load(), c.Bound + (1u << 20)); // what fits, a chunk, the pipe
    }
}

// Another program changes the file while it is read (when the load first or next reads its
// second half: while it measures, or while it decodes): the load ends with the file's text as
// it was when it was opened, or with the read error, never with a mix or without end. A file
// held through a guarded mapping always gives its old text; one read without it gives the
// error, except where bytes were only added (the load reads the size the file had).
TEST(EditLoader, AFileChangedWhileItIsReadGivesOneTextOrAnError) {
    QTemporaryDir dir;
    std::string ascii;
    for (int i = 0; ascii.size() < (3 << 20); ++i)
        ascii += "line " + std::to_string(i) + " before the change\r\n";
    std::string utf16 = "\xff\xfe";
    for (char c : ascii.substr(0, 1 << 20))
        utf16 += std::string{c, '\0'};
    std::string lf;
    for (char c : ascii)
        if (c != '\r')
            lf += c;
    bool leases = false;
    {
        const QString probe = Write(dir, ascii, "probe.txt");
        const int fd = ::open(QFile::encodeName(probe).constData(), O_RDONLY);
        leases = MappedFile::Map(fd, ascii.size()) != nullptr;
        ::close(fd);
    }
    const struct {
        const char* Name;
        const char* Command; // by another program, on the file "$1"; %half: half its size
        bool Appends;
    } changes[] = {
        {"truncated", ": > \"$1\"", false},
        {"cut to half", "dd if=/dev/null of=\"$1\" bs=1 seek=%half status=none", false},
        {"rewritten at the same size", "tr e E < \"$1\" 1<> \"$1\"", false},
        {"appended to", "echo more >> \"$1\"", true},
    };
    const struct {
        const char* Name;
        const std::string& Bytes;
    } files[] = {{"ASCII", ascii}, {"LF only", lf}, {"UTF-16", utf16}};
    for (const auto& file : files)
        for (const auto& change : changes)
            for (const int pass : {1, 2})
                for (const bool mapped : {true, false}) {
                    SCOPED_TRACE(std::string(file.Name) + ", " + change.Name + (pass == 1 ? ", measuring" : ", decoding") +
                                 (mapped ? ", mapped" : ", read"));
                    const QString path = Write(dir, file.Bytes);
                    const LoadedText before = detail::LoadTextFileInChunks(path, PlainTextCapacity, 1 << 16, SIZE_MAX, SIZE_MAX);
                    std::string command = "set -- '" + QFile::encodeName(path).toStdString() + "'; " + change.Command;
                    const size_t half = command.find("%half");
                    if (half != std::string::npos)
                        command.replace(half, 5, std::to_string(file.Bytes.size() / 2));
                    int seen = 0;
                    detail::SetLoadReadHook([&](size_t offset) {
                        if (offset >= file.Bytes.size() / 2 && ++seen == pass) {
                            EXPECT_EQ(std::system(command.c_str()), 0);
                        }
                    });
                    const auto start = std::chrono::steady_clock::now();
                    bool failed = false;
                    LoadedText loaded;
                    try {
                        loaded = detail::LoadTextFileInChunks(path, PlainTextCapacity, 1 << 16, SIZE_MAX, mapped ? 1 : SIZE_MAX);
                    } catch (const EReadError&) {
                        failed = true;
                    }
                    detail::SetLoadReadHook(nullptr);
                    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
                    ASSERT_GE(seen, pass);
                    EXPECT_EQ(failed, !(mapped && leases) && !change.Appends);
                    if (!failed) {
                        EXPECT_TRUE(loaded.Text.Text() == before.Text.Text()) << "a mix of old and new";
                        EXPECT_EQ(loaded.Encoding, before.Encoding);
                    }
                }
}

TEST(EditLoader, ErrorsNameTheFullPath) {
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    try {
        LoadTextFile("missing.txt");
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + dir.filePath("missing.txt").toStdString() +
                                   "\". No such file or directory.");
    }
    QDir::setCurrent(cwd);
    EXPECT_THROW(LoadTextFile(dir.path()), EFOpenError);
    // Beyond the capacity given: the memo's error, before the text is built.
    const QString big = Write(dir, std::string(1000, 'x'));
    try {
        LoadTextFile(big, 999);
        ADD_FAILURE() << "no error";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "Text exceeds memo capacity");
    }
    EXPECT_EQ(LoadTextFile(big, 1000).Text.Length(), 1000);
}

// Pipes and devices: opening never waits for a writer, a stream that cannot seek is read
// whole, and an endless device stops at the capacity instead of filling memory.
TEST(EditLoader, PipesAndDevicesLoadWithoutHanging) {
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("fifo").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(LoadTextFile(QString::fromStdString(fifo)).Text.Length() == 0); // nobody writes

    // A pipe that has been written and closed, as a shell's <(command) gives it.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string bytes = "one\ntwo \xD0\x96\n";
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    const LoadedText piped = LoadTextFile(QString("/proc/self/fd/%1").arg(ends[0]));
    ::close(ends[0]);
    EXPECT_EQ(piped.Text.Text(), U("one\r\ntwo \xD0\x96\r\n"));

    EXPECT_THROW(LoadTextFile("/dev/zero", 1000), EOutOfResources);
}

TEST(EditLoader, AFileCutInTwoLoadsAsOneWhole) {
    // The halves are measured and decoded apart: wherever the cut falls (after an LF, between
    // the two bytes of a CR LF or a UTF-8 sequence were it not moved, in a run of lone CRs,
    // with a byte that is not UTF-8 in either half), the text and encoding are those of the
    // file read as one part.
    QTemporaryDir dir;
    const std::string zhe = "\xd0\x96", smile = "\xf0\x9f\x98\x80";
    std::string lines;
    for (int i = 0; i < 50; ++i)
        lines += "line " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
    std::string cyrillic;
    for (int i = 0; i < 40; ++i)
        cyrillic += zhe;
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"lines", lines},
        {"CR LF at the middle", std::string(20, 'a') + "\r\n" + std::string(20, 'b')},
        {"CR before the middle, LF after", std::string(21, 'a') + "\r\n" + std::string(19, 'b')},
        {"lone CRs only", "aaaa\rbbbb\rcccc\rdddd\r\r\reeee\rffff"},
        {"two-byte characters, no line break", cyrillic},
        {"four-byte characters", smile + smile + smile + smile + "x" + smile + smile + smile},
        {"not UTF-8 in the second half", lines + "\xff" + lines},
        {"not UTF-8 in the first half", "\xff" + lines + lines},
        {"continuation bytes only", std::string(64, '\x80')},
        {"ends in a lone CR", lines + "\r"},
        {"empty lines", std::string(30, '\n') + std::string(30, '\r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Write(dir, c.Bytes);
        const LoadedText whole = detail::LoadTextFileInChunks(path, PlainTextCapacity, DefaultChunkBytes, SIZE_MAX);
        for (size_t chunk : {size_t(4), size_t(7), DefaultChunkBytes}) {
            const LoadedText halves = detail::LoadTextFileInChunks(path, PlainTextCapacity, chunk, 1);
            EXPECT_EQ(halves.Encoding, whole.Encoding) << "chunk " << chunk;
            EXPECT_EQ(halves.Text.Text(), whole.Text.Text()) << "chunk " << chunk;
        }
    }
    // And against the text spelled out: every LF alone made CR LF.
    std::u16string expected;
    for (char c : lines)
        expected += c == '\n' && (expected.empty() || expected.back() != u'\r') ? std::u16string(u"\r\n") : std::u16string(1, char16_t(c));
    EXPECT_EQ(detail::LoadTextFileInChunks(Write(dir, lines), PlainTextCapacity, 16, 1).Text.Text(), expected);
}

// A large file is read through a guarded mapping where the system allows it: its stretches
// of ASCII with CR LF line ends are borrowed from the mapping, the rest decoded as before,
// and the text is the same either way, wherever chunks, stretches and halves are cut.
TEST(EditLoader, AMappedFileGivesTheSameText) {
    QTemporaryDir dir;
    std::string crlf;
    for (int i = 0; crlf.size() < 300000; ++i)
        crlf += "line " + std::to_string(i) + " of plain text\r\n";
    std::string mixed = crlf.substr(0, 100000);
    for (int i = 0; i < 2000; ++i)
        mixed += "lf only " + std::to_string(i) + "\n";
    mixed += crlf.substr(0, 70000) + "caf\xc3\xa9 \xd0\xbf\xd1\x80\xd0\xb8\r\n" + crlf.substr(0, 70000) + "\r";
    const std::string cp1251 = crlf.substr(0, 150000) + "\xcf\xf0\xe8\r\n" + crlf.substr(0, 150000);
    for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"ASCII, CR LF", crlf},
                                      {"mixed line ends and UTF-8", mixed},
                                      {"Windows-1251", cp1251}}) {
        SCOPED_TRACE(name);
        const QString path = Write(dir, bytes);
        const LoadedText copied = detail::LoadTextFileInChunks(path, PlainTextCapacity, DefaultChunkBytes, SIZE_MAX, SIZE_MAX);
        for (size_t chunk : {size_t(4099), DefaultChunkBytes}) {
            for (size_t split : {size_t(1), SIZE_MAX}) {
                const LoadedText mapped = detail::LoadTextFileInChunks(path, PlainTextCapacity, chunk, split, 1);
                EXPECT_EQ(mapped.Encoding, copied.Encoding) << "chunk " << chunk << ", split " << split;
                ASSERT_EQ(mapped.Text.Text(), copied.Text.Text()) << "chunk " << chunk << ", split " << split;
            }
        }
    }
    // The ASCII file's characters are the file's own bytes, not a copy, where the file system
    // gives a lease.
    const QString path = Write(dir, crlf);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const bool leases = MappedFile::Map(fd, crlf.size()) != nullptr;
    ::close(fd);
    if (!leases)
        GTEST_SKIP() << "no read lease on this file system: large files are copied";
    const LoadedText mapped = detail::LoadTextFileInChunks(path, PlainTextCapacity, DefaultChunkBytes, SIZE_MAX, 1);
    EXPECT_LT(mapped.Text.OwnedBytes(), crlf.size() / 100);
    const LoadedText copied = detail::LoadTextFileInChunks(path, PlainTextCapacity, DefaultChunkBytes, SIZE_MAX, SIZE_MAX);
    EXPECT_GE(copied.Text.OwnedBytes(), crlf.size());
}
