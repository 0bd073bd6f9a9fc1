#include "platform/Errors.h"
#include "platform/FileIO.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace dz;

namespace {

class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dadodez-fileio-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = dir_ + "/doc.txt";
    }
    void TearDown() override {
        chmod(dir_.c_str(), 0755);
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    int Entries() {
        int n = 0;
        DIR* d = opendir(dir_.c_str());
        while (dirent* e = readdir(d))
            n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
        closedir(d);
        return n;
    }
    mode_t Mode(const std::string& path) {
        struct stat st;
        stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }

    std::string dir_, file_;
};

TEST_F(SafeWrite, AFailureMidwayLeavesTheOldFileByteIdentical) {
    const std::string old = "old contents\r\nsecond line";
    const std::string fresh(100000, 'n');
    const struct {
        ScopedWriteFault::Step Step;
        bool WriteError; // EWriteError, else EFCreateError
    } cases[] = {
        {ScopedWriteFault::Create, false},
        {ScopedWriteFault::Write, true},
        {ScopedWriteFault::Sync, true},
        {ScopedWriteFault::Rename, false},
    };
    for (auto c : cases) {
        Put(file_, old);
        ScopedWriteFault fault(c.Step, c.Step == ScopedWriteFault::Create ? ENOENT : ENOSPC, 4096);
        try {
            WriteFileSafely(file_, fresh);
            ADD_FAILURE() << "no error at step " << c.Step;
        } catch (const EWriteError& e) {
            EXPECT_TRUE(c.WriteError) << c.Step;
            EXPECT_EQ(e.Message(), "Stream write error");
        } catch (const EFCreateError& e) {
            EXPECT_FALSE(c.WriteError) << c.Step;
            EXPECT_EQ(e.Message().rfind("Cannot create file \"" + file_ + "\". ", 0), 0u) << e.Message();
        }
        EXPECT_EQ(ReadWholeFile(file_), old);
        EXPECT_EQ(Entries(), 1) << "temporary file left behind at step " << c.Step;
    }
}

TEST_F(SafeWrite, KeepsPermissionsAndWritesThroughSymbolicLinksAndSpecialFiles) {
    Put(file_, "x");
    ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
    WriteFileSafely(file_, "new");
    EXPECT_EQ(ReadWholeFile(file_), "new");
    EXPECT_EQ(Mode(file_), 0640u);

    // A relative link in a subfolder; the link stays a link and the target gets the bytes.
    ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
    const std::string link = dir_ + "/sub/link.txt";
    ASSERT_EQ(symlink("../doc.txt", link.c_str()), 0);
    WriteFileSafely(link, "through the link");
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadWholeFile(file_), "through the link");
    EXPECT_EQ(Mode(file_), 0640u);

    // A special file is written into, never replaced: a pipe nobody reads is refused.
    const std::string fifo = dir_ + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(WriteFileSafely(fifo, "x"), EFCreateError);
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A new file gets the usual mode for new files.
    const mode_t mask = umask(022);
    WriteFileSafely(dir_ + "/new.txt", "");
    umask(mask);
    EXPECT_EQ(Mode(dir_ + "/new.txt"), 0644u);
    EXPECT_EQ(ReadWholeFile(dir_ + "/new.txt"), "");
}

TEST_F(SafeWrite, AFolderThatForbidsCreatingFilesIsWrittenInPlace) {
    Put(file_, "a longer old text");
    {
        // The seam stands in for the folder's permission bits, which do not stop root.
        ScopedWriteFault denied(ScopedWriteFault::Create, EACCES);
        WriteFileSafely(file_, "short");
    }
    EXPECT_EQ(ReadWholeFile(file_), "short");
    {
        // A sticky folder lets us create the temporary file but not rename it over another
        // user's file.
        ScopedWriteFault stickyFolder(ScopedWriteFault::Rename, EPERM);
        WriteFileSafely(file_, "not renamed");
    }
    EXPECT_EQ(ReadWholeFile(file_), "not renamed");
    EXPECT_EQ(Entries(), 1) << "temporary file left behind";
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
        WriteFileSafely(file_, "in place");
        EXPECT_EQ(ReadWholeFile(file_), "in place");
        EXPECT_THROW(WriteFileSafely(dir_ + "/other.txt", "x"), EFCreateError);
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
        EXPECT_THROW(WriteFileSafely(file_, "refused"), EFCreateError);
        EXPECT_EQ(ReadWholeFile(file_), "in place");
    }
}

TEST_F(SafeWrite, ReadErrorsQuoteTheFullPath) {
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    try {
        ReadWholeFile("./missing.txt");
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + dir_ + "/missing.txt\". No such file or directory.");
    }
    EXPECT_THROW(ReadWholeFile(dir_), EFOpenError);
    EXPECT_EQ(IoErrorCodeFor(ENOENT, dir_ + "/missing.txt"), 2);
    EXPECT_EQ(IoErrorCodeFor(ENOENT, dir_ + "/nofolder/missing.txt"), 3);
    ASSERT_EQ(chdir("/"), 0);
}

} // namespace
