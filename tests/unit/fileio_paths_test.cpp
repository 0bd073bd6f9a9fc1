#include "platform/files/FileIOPaths.h"
#include "platform/text/TextLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace dz;

// Any byte string but NUL comes back from its QString form exactly, and valid UTF-8 reads
// as the characters it spells.
TEST(FileIOPaths, EveryByteStringSurvivesTheRoundTrip) {
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += char(b);
    const std::string cases[] = {
        "/home/u/caf\xE9.txt",                 // Latin-1
        "/tmp/\xC3\xA9t\xC3\xA9/\xFF\xFE.txt", // valid UTF-8 folder, invalid name
        "/x/\xED\xB2\x80",                     // an encoded surrogate is not UTF-8
        "/x/\xE2\x82",                         // a cut sequence
        "/x/\xF0\x9F\x98\x80 ok",              // a character beyond 16 bits
        everyByte,
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(NativePath(PathFromNative(bytes)), bytes);
    }
    EXPECT_EQ(PathFromNative("/tmp/\xC3\xA9t\xC3\xA9"), QString::fromUtf8("/tmp/été"));
    EXPECT_EQ(PathForDisplay(PathFromNative("caf\xE9.txt")), QString::fromUtf8("cafй.txt"));
    EXPECT_EQ(NativeArguments(2, std::vector<const char*>{"padmulti", "caf\xE9.txt"}.data()),
              QStringList{PathFromNative("caf\xE9.txt")});
}

// A file whose name is not UTF-8, reached from the command line's bytes and from the name a
// file dialog returns (with U+FFFD where the byte was), is the same file.
TEST(FileIOPaths, AFileNamedInLatin1IsFoundFromArgumentsAndDialogs) {
    char pattern[] = "/tmp/dadodez-paths-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string name = dir + "/caf\xE9.txt";
    std::ofstream(name, std::ios::binary) << "bonjour\n";

    ASSERT_EQ(chdir(dir.c_str()), 0);
    const QString fromArgument = AbsoluteNativePath(PathFromNative("./caf\xE9.txt"));
    EXPECT_EQ(NativePath(fromArgument), name);
    // The folder a dialog opens in keeps the bytes of a folder named in Latin-1 too.
    EXPECT_EQ(NativePath(NativeFolderOf(PathFromNative("caf\xE9/x.txt"))), dir + "/caf\xE9");
    EXPECT_EQ(NativeFolderOf(QStringLiteral("/notes.txt")), QStringLiteral("/"));
    EXPECT_TRUE(NativePathExists(fromArgument));
    EXPECT_EQ(LoadTextFile(fromArgument).Text.Text(), u"bonjour\r\n");
    ASSERT_EQ(chdir("/"), 0);

    const QString asQtSpellsIt = QString::fromUtf8(dir.c_str()) + QString::fromUtf8("/caf\xEF\xBF\xBD.txt");
    EXPECT_EQ(NativePath(PathFromDialog(asQtSpellsIt)), name);
    const QString typed = QString::fromUtf8(dir.c_str()) + QStringLiteral("/new.txt");
    EXPECT_EQ(PathFromDialog(typed), typed) << "a new name stays as typed";
    std::system(("rm -rf '" + dir + "'").c_str());
}
