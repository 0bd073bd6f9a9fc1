/*
 * Pins down how a five-line presets file is parsed, written back and located. Some tests pass byte
 * strings straight through ParsePresets and FormatPresets; the fixture tests run LoadPresets and
 * SavePresets on real files and compare the resulting bytes and error codes. What ties loading to
 * saving is which fields were read or changed through a setter: a save writes those and keeps the
 * stored line for the others. The fixture finds its file through an environment variable, which is
 * shared by the whole process and set again before each fixture test.
 */
#include "platform/base/Errors.h"
#include "platform/files/FileIO.h"
#include "platform/files/PresetsPath.h"
#include "presets/Presets.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WriteFault.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace dz;

namespace {

// One input and what ParsePresets must make of it. FirstError names the field whose number was
// bad; that field is 0 and the lines after it are still parsed, so "12abc" as the third line gives
// FontSize 0 and FontName "A".
struct ReadCase {
    const char* Name;
    std::string Bytes;
    int32_t TextColor, BackColor, FontSize;
    std::string FontName, Language;
    unsigned FirstError; // 0: no error
};

TEST(PresetsReader, ToleratesWhatTheFormatAllows) {
    // Numbers and texts follow different rules. Before a number, blanks, tabs and empty lines are
    // skipped, and what follows a blank after it is dropped, so "12 abc" gives 12. A text takes
    // its line as it stands, trailing blanks included, and an empty line is an empty text. Number
    // text ends after 32 bytes: 32 zeros and a 1 read as 0, without an error.
    const ReadCase cases[] = {
        {"empty file", "", 0, 0, 0, "", "", 0},
        {"default file", DefaultPresetsFile, 0, 16777215, 12, "Times New Roman", "english", 0},
        {"LF only", "1\n2\n3\nArial\nrussian\n", 1, 2, 3, "Arial", "russian", 0},
        {"blank line first", "\r\n" + DefaultPresetsFile, 0, 16777215, 12, "Times New Roman", "english", 0},
        {"blanks and tabs before numbers", " \t5\r\n\r\n\r\n  6\r\n7\r\nA\r\nB\r\n", 5, 6, 7, "A", "B", 0},
        {"number then blank and text", "0\r\n0\r\n12 abc\r\nA\r\nB\r\n", 0, 0, 12, "A", "B", 0},
        {"number run into letters", "1\r\n2\r\n12abc\r\nA\r\nB\r\n", 1, 2, 0, "A", "B", pfFontSize},
        {"dollar hex", "$FF\r\n0\r\n0\r\n\r\n\r\n", 255, 0, 0, "", "", 0},
        {"hex and sign forms", "+x1A\r\n-0X10\r\n0x7fffffff\r\n\r\n\r\n", 26, -16, 2147483647, "", "", 0},
        {"negative colours", "-16777208\r\n-2147483648\r\n12\r\nA\r\nB\r\n", -16777208, INT32_MIN, 12, "A", "B", 0},
        {"overflow", "2147483648\r\n1\r\n2\r\nA\r\nB\r\n", 0, 1, 2, "A", "B", pfTextColor},
        {"only 32 bytes of number text", std::string(32, '0') + "1\r\n3\r\n", 0, 3, 0, "", "", 0},
        {"missing lines", "5\r\n6\r\n", 5, 6, 0, "", "", 0},
        {"last line without line end", "1\r\n2\r\n3\r\nA\r\nrussian", 1, 2, 3, "A", "russian", 0},
        {"long name, trailing blanks, capital E",
         "0\r\n0\r\n9\r\nA Very Long Font Face Name Beyond 31 Chars  \r\nEnglish\r\n", 0, 0, 9,
         "A Very Long Font Face Name Beyond 31 Chars  ", "English", 0},
        {"lone CR dropped from text", "0\r\n0\r\n0\r\nAr\rial\r\r\nC", 0, 0, 0, "Arial", "C", 0},
        {"single-byte name kept as bytes", "0\r\n0\r\n0\r\n\xD2\xE0\xE9\xEC\r\nrussian\r\n", 0, 0, 0,
         "\xD2\xE0\xE9\xEC", "russian", 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPresetsFile file = ParsePresets(c.Bytes);
        EXPECT_EQ(file.TextColor, c.TextColor);
        EXPECT_EQ(file.BackColor, c.BackColor);
        EXPECT_EQ(file.FontSize, c.FontSize);
        EXPECT_EQ(file.FontName, c.FontName);
        EXPECT_EQ(file.Language, c.Language);
        EXPECT_EQ(file.FirstError, c.FirstError);
        // The code is set exactly when a field is named as bad; missing lines leave zeros and
        // empty texts but are no error.
        EXPECT_EQ(file.ErrorCode, c.FirstError ? 106 : 0);
    }
}

TEST(PresetsWriter, WritesFiveCrLfLinesInDecimal) {
    TPresets presets;
    // Three lines of "0" and two empty ones, 3 * 3 + 2 * 2 = 13 bytes: an empty text still gets
    // its line, since the reader tells fields apart by position.
    EXPECT_EQ(FormatPresets(presets), std::string("0\r\n0\r\n0\r\n\r\n\r\n"));
    presets.TextColor = 0;
    presets.BackColor = 16777215;
    presets.FontSize = 12;
    presets.FontName = "Times New Roman";
    presets.Language = "english";
    // The fields were assigned directly, without setters: formatting writes the values as they are
    // and does not ask whether they were read or changed.
    EXPECT_EQ(FormatPresets(presets), DefaultPresetsFile);
    // 3 + 10 + 4 + 17 + 9 bytes for the five lines, CR LF included.
    EXPECT_EQ(DefaultPresetsFile.size(), 43u);
    presets.TextColor = -16777208;
    EXPECT_EQ(FormatPresets(presets).substr(0, 11), "-16777208\r\n");
}

// Each test works on a presets file in its own temporary folder.
class PresetsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/dadodez-presets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/presets.dat";
        setenv("DADODEZ_PRESETS", path_.c_str(), 1);
    }
    void TearDown() override {
        // A test may leave the folder without write permission, and an ordinary user could then
        // not remove the files in it.
        chmod(dir_.c_str(), 0755);
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string Read() { return ReadWholeFile(path_); }
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the caller goes on.
    void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    bool Exists() { return access(path_.c_str(), F_OK) == 0; }
    // Gives the code of a thrown EInOutError, or 0 when nothing was thrown. Another kind of
    // exception passes through and fails the test.
    static int IoCode(const std::function<void()>& f) {
        try {
            f();
        } catch (const EInOutError& e) {
            return e.ErrorCode;
        }
        return 0;
    }
    // The count includes the entries "." and ".." and the handle opendir itself holds, so it is of
    // use only when compared with another count taken the same way.
    static int OpenHandles() {
        int n = 0;
        if (DIR* d = opendir("/proc/self/fd")) {
            while (readdir(d))
                ++n;
            closedir(d);
        }
        return n;
    }

    std::string dir_, path_;
};

TEST_F(PresetsFile, NoFileCreatesTheDefaultFileAndReadsIt) {
    TPresets presets;
    // PresetsFileName returns path_ here, because SetUp put it into the environment.
    LoadPresets(presets, PresetsFileName());
    EXPECT_EQ(Read(), DefaultPresetsFile);
    EXPECT_EQ(presets.BackColor, 16777215);
    EXPECT_EQ(presets.FontSize, 12);
    EXPECT_EQ(presets.FontName, "Times New Roman");
    EXPECT_EQ(presets.Language, "english");
    EXPECT_EQ(presets.FontPitch, TFontPitch::fpDefault);
    EXPECT_TRUE(presets.IsKnown(pfAll));
}

TEST_F(PresetsFile, EveryFieldIsWrittenBackByteForByte) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "0\r\n0\r\n0\r\n\r\n\r\n"}, // the empty file comes back as 13 bytes
        {"1\n2\n3\nArial\nrussian\n", "1\r\n2\r\n3\r\nArial\r\nrussian\r\n"},
        {"$FF\r\n-16777208\r\n+8\r\nName With Blanks  \r\nEnglish\r\n",
         "255\r\n-16777208\r\n8\r\nName With Blanks  \r\nEnglish\r\n"},
        {"0\r\n0\r\n10\r\n\xD2\xE0\xE9\xEC\r\nrussian\r\n", "0\r\n0\r\n10\r\n\xD2\xE0\xE9\xEC\r\nrussian\r\n"},
    };
    for (const auto& [stored, rewritten] : cases) {
        Write(stored);
        TPresets presets;
        LoadPresets(presets, path_);
        // No setter runs between load and save, so a field that was read counts as one to write.
        // The values come out in plain form: $FF as 255 and +8 as 8.
        SavePresets(presets, path_);
        EXPECT_EQ(Read(), rewritten);
    }
}

TEST_F(PresetsFile, ABadNumberStopsReadingAndKeepsTheOldValues) {
    Write("7\r\n12abc\r\n9\r\nArial\r\nrussian\r\n");
    TPresets presets;
    // Values that the file does not contain, so that a field cleared or overwritten by the failed
    // load would show.
    presets.BackColor = 111;
    presets.FontSize = 222;
    EXPECT_EQ(IoCode([&] { LoadPresets(presets, path_); }), 106);
    EXPECT_EQ(presets.TextColor, 7);
    EXPECT_EQ(presets.BackColor, 111);
    // The third line holds a valid 9, but the load stops at the bad second line and does not take
    // it.
    EXPECT_EQ(presets.FontSize, 222);
    EXPECT_EQ(presets.Known, unsigned(pfTextColor));
}

TEST_F(PresetsFile, AnUnparsableLineIsWrittenBackAsStoredUnlessChanged) {
    const struct {
        const char* Stored;
        // A lambda without captures converts to this plain function pointer.
        void (*Change)(TPresets&);
        const char* Rewritten;
    } cases[] = {
        {"7\r\nabc\r\n9\r\nArial\r\nrussian\r\n", [](TPresets& p) { p.SetFontSize(14); },
         "7\r\nabc\r\n14\r\nArial\r\nrussian\r\n"},
        {"7\r\n5\r\n2147483648\r\nArial\r\nrussian\r\n", [](TPresets& p) { p.SetLanguage("english"); },
         "7\r\n5\r\n2147483648\r\nArial\r\nenglish\r\n"},
        {"  1x2 trailing\r\n5\r\n9\r\nA\r\nB\r\n", [](TPresets& p) { p.SetBackColor(0); },
         "1x2 trailing\r\n0\r\n9\r\nA\r\nB\r\n"},
        // A line the user changed after all is written as the new value.
        {"7\r\nabc\r\n9\r\nArial\r\nrussian\r\n", [](TPresets& p) { p.SetBackColor(255); },
         "7\r\n255\r\n9\r\nArial\r\nrussian\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        Write(c.Stored);
        TPresets presets;
        EXPECT_EQ(IoCode([&] { LoadPresets(presets, path_); }), 106);
        // The failed load leaves an object that can still be changed and saved. In the third case
        // nothing was read at all, yet 9, A and B survive, because the save takes unread fields
        // from the stored file.
        c.Change(presets);
        SavePresets(presets, path_);
        EXPECT_EQ(Read(), c.Rewritten);
    }
}

TEST_F(PresetsFile, NeverReadValuesAreNotWrittenOverTheStoredOnes) {
    const std::string stored = "$10\r\n5\r\n9\r\nArial\r\nrussian\r\n";
    Write(stored);
    TPresets untouched; // start-up never reached LoadPresets
    SavePresets(untouched, path_);
    // The first line is still "$10" and not "16", which shows that the file was not parsed and
    // formatted anew.
    EXPECT_EQ(Read(), stored);

    TPresets changed;
    changed.SetLanguage("english");
    SavePresets(changed, path_);
    // One changed field replaces its own line; the unread ones keep their stored spelling.
    EXPECT_EQ(Read(), "$10\r\n5\r\n9\r\nArial\r\nenglish\r\n");

    ASSERT_EQ(unlink(path_.c_str()), 0);
    SavePresets(untouched, path_);
    // With no field read or changed there is nothing to save, so no file is made.
    EXPECT_FALSE(Exists());
    TPresets colourOnly;
    colourOnly.SetTextColor(255);
    SavePresets(colourOnly, path_);
    // Without a stored file the fields that were not set come from the default file, not from the
    // zeros in the object.
    EXPECT_EQ(Read(), "255\r\n16777215\r\n12\r\nTimes New Roman\r\nenglish\r\n");
}

TEST_F(PresetsFile, FileFailuresGiveTheRunTimeCodes) {
    // Compared at the end, so a handle left open on one of the failure paths below shows.
    const int handles = OpenHandles();
    TPresets presets;
    // Gives the saves something to write; an object with nothing read or changed would not touch
    // the file.
    presets.SetLanguage("russian");

    // Folder missing: path not found.
    const std::string missing = dir_ + "/no/such/presets.dat";
    EXPECT_EQ(IoCode([&] { LoadPresets(presets, missing); }), 3);
    EXPECT_EQ(IoCode([&] { SavePresets(presets, missing); }), 3);

    // Disk full while writing: the stored file stays as it was.
    Write(DefaultPresetsFile);
    {
        ScopedWriteFault full(ScopedWriteFault::Write, ENOSPC, 5);
        EXPECT_EQ(IoCode([&] { SavePresets(presets, path_); }), 101);
    }
    EXPECT_EQ(Read(), DefaultPresetsFile);
    {
        ScopedWriteFault denied(ScopedWriteFault::Create, EACCES);
        // The file has to be gone, or the load would read it and never try to create the default
        // one.
        ASSERT_EQ(unlink(path_.c_str()), 0);
        EXPECT_EQ(IoCode([&] { LoadPresets(presets, path_); }), 5);
        EXPECT_EQ(presets.Language, "russian") << "nothing read after a failed create";
    }
    EXPECT_EQ(OpenHandles(), handles);
    EXPECT_EQ(EInOutError(101).Message(), "Disk full");
}

TEST_F(PresetsFile, PermissionsAreHonoured) {
    // As an ordinary user even when the tests run as root, whom permission bits do not stop.
    test::RunUnprivileged({dir_}, [&] {
        TPresets presets;
        presets.SetLanguage("russian");

        // A read-only file fails the existence test and cannot be replaced.
        Write("1\r\n2\r\n3\r\nA\r\nB\r\n");
        ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
        EXPECT_EQ(IoCode([&] { LoadPresets(presets, path_); }), 5);
        EXPECT_EQ(IoCode([&] { SavePresets(presets, path_); }), 5);
        EXPECT_EQ(Read(), "1\r\n2\r\n3\r\nA\r\nB\r\n");

        // A file that cannot be read is reported and never replaced, neither by the default
        // file nor by the fields this run could not read from it.
        ASSERT_EQ(chmod(path_.c_str(), 0200), 0);
        EXPECT_EQ(IoCode([&] { LoadPresets(presets, path_); }), 5);
        EXPECT_EQ(IoCode([&] { SavePresets(presets, path_); }), 5);
        // Read access is given back so that the test itself can read the file.
        ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
        EXPECT_EQ(Read(), "1\r\n2\r\n3\r\nA\r\nB\r\n");

        // A folder that forbids creating files, with no file in it.
        ASSERT_EQ(unlink(path_.c_str()), 0);
        ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
        EXPECT_EQ(IoCode([&] { LoadPresets(presets, path_); }), 5);
    });
}

// A settings file that is not a regular file would hang the start (a pipe, an endless
// device) or be replaced by the default file; each is reported and left as it is.
TEST_F(PresetsFile, AnythingButARegularFileIsReportedAndLeftAlone) {
    const std::string fifo = dir_ + "/fifo";
    // Opening a pipe for reading normally waits for a writer, and /dev/zero below never ends, so a
    // load that trusted the name would not return.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zeroLink = dir_ + "/zero";
    ASSERT_EQ(symlink("/dev/zero", zeroLink.c_str()), 0);
    const std::string folder = dir_ + "/folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& name : {fifo, zeroLink, folder, std::string("/dev/null")}) {
        SCOPED_TRACE(name);
        struct stat before;
        // lstat looks at the link itself, where stat would follow it to the device; a link
        // replaced by a file would otherwise be harder to tell.
        ASSERT_EQ(lstat(name.c_str(), &before), 0);
        TPresets presets;
        EXPECT_EQ(IoCode([&] { LoadPresets(presets, name); }), 5);
        EXPECT_EQ(presets.Known, 0u);
        // Without a change the save would have nothing to write and the refusal would not be
        // tested.
        presets.SetLanguage("russian");
        EXPECT_EQ(IoCode([&] { SavePresets(presets, name); }), 5);
        struct stat after;
        ASSERT_EQ(lstat(name.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        // A file put in place by renaming would have the same name but another inode.
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    // ls -A also lists names that begin with a dot, so a hidden temporary file left behind is
    // counted too.
    ASSERT_EQ(std::system(("test $(ls -A '" + folder + "' | wc -l) -eq 0").c_str()), 0) << "nothing written into the folder";
}

// A file larger than the bound is not read at all (its values may lie anywhere in it), and
// nothing in it is overwritten at the close, whatever this run changed.
TEST_F(PresetsFile, AFileTooLargeToReadWholeIsNeitherReadNorOverwritten) {
    // The three files place the values differently: behind 66000 line feeds, on both sides of a
    // 70000-byte font name, and ahead of 100 MiB of zero bytes.
    const std::string blankLinesFirst = std::string(66000, '\n') + "255\r\n0\r\n12\r\nArial\r\nrussian\r\n";
    const std::string longFontName = "1\r\n2\r\n3\r\n" + std::string(70000, 'F') + "\r\nrussian\r\n";
    const std::string hugeZeros = "255\r\n0\r\n12\r\nArial\r\nrussian\r\n" + std::string(size_t(100) << 20, '\0');
    // Pointers, because a list of strings would copy the 100 MiB one.
    for (const std::string* stored : {&blankLinesFirst, &longFontName, &hugeZeros}) {
        SCOPED_TRACE(stored->size());
        Write(*stored);
        TPresets presets;
        EXPECT_EQ(IoCode([&] { LoadPresets(presets, path_); }), 5);
        EXPECT_EQ(presets.Known, 0u);
        // Nothing was read or changed yet, so this save has no work and must not throw; the same
        // call after a setter is refused.
        SavePresets(presets, path_);
        presets.SetLanguage("english");
        EXPECT_EQ(IoCode([&] { SavePresets(presets, path_); }), 5);
        presets.SetTextColor(1);
        presets.SetBackColor(2);
        presets.SetFontSize(3);
        presets.SetFontName("Arial");
        EXPECT_EQ(IoCode([&] { SavePresets(presets, path_); }), 5) << "every field changed";
        // Compared inside EXPECT_TRUE, so a failure does not print both contents.
        EXPECT_TRUE(Read() == *stored);
    }
    // At the bound itself the file is still read.
    Write("1\r\n2\r\n3\r\nArial\r\nrussian\r\n" + std::string(MaxPresetsFileSize - 27, ' '));
    TPresets atBound;
    LoadPresets(atBound, path_);
    EXPECT_EQ(atBound.FontSize, 3);
}

// Walks down the order of precedence: DADODEZ_PRESETS, then XDG_CONFIG_HOME, then .config under
// HOME. A higher one has to be unset or unusable before the next is seen.
TEST(PresetsPath, EnvironmentAndConfigFolder) {
    char pattern[] = "/tmp/dadodez-xdg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = pattern;
    setenv("DADODEZ_PRESETS", "/some/where/p.dat", 1);
    // The path is returned as given, although its folder need not exist.
    EXPECT_EQ(PresetsFileName(), "/some/where/p.dat");
    unsetenv("DADODEZ_PRESETS");
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    EXPECT_EQ(PresetsFileName(), base + "/config/dadodez/presets.dat");
    struct stat st;
    // Neither config nor dadodez existed in the new temporary folder, so asking for the name made
    // both levels.
    EXPECT_EQ(stat((base + "/config/dadodez").c_str(), &st), 0) << "folder created";
    // A relative value is passed over as if it were not set, and the name is built from HOME.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    setenv("HOME", base.c_str(), 1);
    EXPECT_EQ(PresetsFileName(), base + "/.config/dadodez/presets.dat");
    unsetenv("XDG_CONFIG_HOME");
    std::string command = "rm -rf '" + base + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

} // namespace
