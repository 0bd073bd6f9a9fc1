#include "platform/base/Errors.h"
#include "platform/files/FileIO.h"
#include "platform/files/KeptCopies.h"
#include "recovery/InterruptedSaves.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WriteFault.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <functional>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <thread>
#include <vector>
#include <fstream>
#include <pwd.h>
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
        cache_ = dir_ + "-cache";
        setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
    }
    void TearDown() override {
        chmod(dir_.c_str(), 0755);
        std::string command = "rm -rf '" + dir_ + "' '" + cache_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        unsetenv("XDG_CACHE_HOME");
    }
    void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    int Entries() { return int(Names(dir_).size()); }
    // What the in-place path left in the cache folder.
    int KeptFiles() { return int(Names(KeptCopiesFolder()).size()); }
    mode_t Mode(const std::string& path) {
        struct stat st;
        stat(path.c_str(), &st);
        return st.st_mode & 07777;
    }

    std::string dir_, file_, cache_;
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
    // The real permission bits, as an ordinary user even when the tests run as root.
    // The copy of the old contents goes to the cache folder, which the user must own too.
    ASSERT_TRUE(mkdir(cache_.c_str(), 0700) == 0 || errno == EEXIST);
    test::RunUnprivileged({dir_, cache_}, [&] {
        ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
        WriteFileSafely(file_, "in place");
        EXPECT_EQ(ReadWholeFile(file_), "in place");
        EXPECT_THROW(WriteFileSafely(dir_ + "/other.txt", "x"), EFCreateError);
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
        EXPECT_THROW(WriteFileSafely(file_, "refused"), EFCreateError);
        EXPECT_EQ(ReadWholeFile(file_), "in place");
    });
}

// A pipe is written without blocking: a reader that goes away or stops reading makes it a
// write error within about the deadline, and the broken pipe does not end the program.
TEST_F(SafeWrite, APipeWhoseReaderStopsIsAWriteErrorNotAHang) {
    const std::string fifo = dir_ + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text(4 << 20, 't');
    for (bool readerCloses : {true, false}) {
        SCOPED_TRACE(readerCloses ? "reader closes early" : "reader never reads");
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        std::thread early;
        if (readerCloses) {
            early = std::thread([reader] {
                // Reads a little once the writer has come, then goes away.
                char buffer[4096];
                while (read(reader, buffer, sizeof buffer) <= 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                close(reader);
            });
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(WriteFileSafely(fifo, text), EWriteError);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(30)) << "a hang, not a slow write";
        if (early.joinable())
            early.join();
        else
            close(reader);
    }
}

// The in-place path (forced by the seam: permission bits do not stop root) must be as safe as
// the rename: a failure at any step leaves the old bytes, or, when even putting them back
// fails, a copy of them that the message and the next start point to.
TEST_F(SafeWrite, InPlaceFailuresLeaveTheOldContentsOrAReportedCopy) {
    const std::string old = "old head " + std::string(50000, 'o') + " old tail";
    const std::string fresh = "new head " + std::string(90000, 'n') + " new tail";
    const struct {
        const char* Name;
        ScopedWriteFault::Step Step;
        bool RestoreFails;
    } cases[] = {
        {"disk full when reserving", ScopedWriteFault::Reserve, false},
        {"cache folder unusable", ScopedWriteFault::Backup, false},
        {"disk full midway", ScopedWriteFault::Write, false},
        {"sync fails", ScopedWriteFault::Sync, false},
        {"disk full midway, putting back fails", ScopedWriteFault::Write, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Put(file_, old);
        std::string message;
        {
            ScopedWriteFault denied(ScopedWriteFault::Create, EACCES);
            ScopedWriteFault fault(c.Step, ENOSPC, 4096);
            std::unique_ptr<ScopedWriteFault> restore;
            if (c.RestoreFails)
                restore = std::make_unique<ScopedWriteFault>(ScopedWriteFault::Restore, EIO);
            try {
                WriteFileSafely(file_, fresh);
                ADD_FAILURE() << "no error";
            } catch (const EWriteError& e) {
                message = e.Message();
            }
        }
        EXPECT_EQ(Entries(), 1) << "nothing but the file in its folder";
        if (!c.RestoreFails) {
            EXPECT_EQ(message, "Stream write error");
            EXPECT_TRUE(ReadWholeFile(file_) == old) << "the old bytes are back";
            EXPECT_EQ(KeptFiles(), 0) << "no copy left once the old bytes are back";
            EXPECT_TRUE(ReviewInterruptedSaves().empty());
            continue;
        }
        EXPECT_NE(ReadWholeFile(file_), old);
        // Replaced since by another program: the next start must not touch it.
        Put(file_ + ".other", ReadWholeFile(file_));
        ASSERT_EQ(rename((file_ + ".other").c_str(), file_.c_str()), 0);
        const std::vector<InterruptedSave> kept = ReviewInterruptedSaves();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].Target, file_);
        EXPECT_EQ(ReadWholeFile(kept[0].Copy), old);
        EXPECT_EQ(message, "Stream write error. The old contents of \"" + file_ + "\" are kept in \"" +
                               kept[0].Copy + "\"");
        EXPECT_EQ(kept[0].Copy.rfind(cache_ + "/dadodez/", 0), 0u) << kept[0].Copy;
        EXPECT_EQ(kept[0].Outcome, InterruptedSave::Kept) << "the file is another now";
        // Reported at every start until the file holds the old or the new contents again.
        EXPECT_EQ(ReviewInterruptedSaves().size(), 1u);
        Put(file_, fresh);
        EXPECT_TRUE(ReviewInterruptedSaves().empty());
        EXPECT_EQ(KeptFiles(), 0);
    }
    ScopedWriteFault denied(ScopedWriteFault::Create, EACCES);
    WriteFileSafely(file_, "short");
    EXPECT_EQ(ReadWholeFile(file_), "short");
    EXPECT_EQ(KeptFiles(), 0) << "a completed save keeps no copy";
}

// A save in place cut off midway (here: it failed and could not put the old contents back,
// which leaves the same record a kill does) is settled at the next start by what the file
// holds: what the cut-off write left is finished from the copy of the new contents; the whole
// old or new contents need nothing; anything else is another program's (or cannot be checked
// against whole copies) and is left as it stands, both copies kept and named.
TEST_F(SafeWrite, AnInterruptedSaveInPlaceIsSettledByWhatTheFileHolds) {
    const std::string old = "old " + std::string(40000, 'o');
    const std::string fresh = "new " + std::string(70000, 'n');
    enum Expect { Finished, Removed, Kept };
    auto inPlace = [](const std::string& file, const std::string& bytes, std::ios::openmode mode) {
        std::fstream(file, std::ios::in | std::ios::out | std::ios::binary | mode) << bytes; // same inode
    };
    const struct {
        const char* Name;
        std::function<void(const std::string& file, const std::string& newCopy)> Meanwhile;
        Expect Outcome;
    } cases[] = {
        {"left as the cut-off write left it", [](const std::string&, const std::string&) {}, Finished},
        {"holds the whole new contents", [&](const std::string& file, const std::string&) { inPlace(file, fresh, std::ios::trunc); }, Removed},
        {"holds the whole old contents", [&](const std::string& file, const std::string&) { inPlace(file, old, std::ios::trunc); }, Removed},
        {"repaired in place", [&](const std::string& file, const std::string&) { inPlace(file, "repaired by hand", std::ios::trunc); }, Kept},
        {"one byte of the written part changed", [&](const std::string& file, const std::string&) { inPlace(file, "N", {}); }, Kept},
        {"appended to", [&](const std::string& file, const std::string&) { inPlace(file, "log line\n", std::ios::app); }, Kept},
        {"new copy damaged", [](const std::string&, const std::string& newCopy) { std::ofstream(newCopy, std::ios::app) << "x"; }, Kept},
        {"new copy gone", [](const std::string&, const std::string& newCopy) { unlink(newCopy.c_str()); }, Kept},
        {"file replaced", [this](const std::string& file, const std::string&) {
             Put(file + ".other", "theirs");
             rename((file + ".other").c_str(), file.c_str());
         }, Kept},
        {"file removed", [](const std::string& file, const std::string&) { unlink(file.c_str()); }, Kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Put(file_, old);
        {
            ScopedWriteFault denied(ScopedWriteFault::Create, EACCES);
            ScopedWriteFault fault(ScopedWriteFault::Write, EIO, 4096);
            ScopedWriteFault restore(ScopedWriteFault::Restore, EIO);
            EXPECT_THROW(WriteFileSafely(file_, fresh), EWriteError);
        }
        std::vector<std::string> record = Names(KeptCopiesFolder());
        ASSERT_EQ(record.size(), 3u); // .info, .new, .old
        const std::string newCopy = KeptCopiesFolder() + "/" + record[1];
        ASSERT_EQ(newCopy.substr(newCopy.size() - 4), ".new");
        EXPECT_EQ(ReadWholeFile(newCopy), fresh);
        c.Meanwhile(file_, newCopy);
        std::string left;
        const bool exists = TryReadWholeFile(file_, left).FailedAt == FileStep::None;
        const std::vector<InterruptedSave> settled = ReviewInterruptedSaves();
        if (c.Outcome == Removed) {
            EXPECT_TRUE(settled.empty());
            EXPECT_TRUE(ReadWholeFile(file_) == left);
            EXPECT_EQ(KeptFiles(), 0);
            continue;
        }
        ASSERT_EQ(settled.size(), 1u);
        EXPECT_EQ(settled[0].Target, file_);
        if (c.Outcome == Finished) {
            EXPECT_EQ(settled[0].Outcome, InterruptedSave::Finished);
            EXPECT_TRUE(ReadWholeFile(file_) == fresh);
            EXPECT_EQ(KeptFiles(), 0);
            EXPECT_TRUE(ReviewInterruptedSaves().empty());
            continue;
        }
        EXPECT_EQ(settled[0].Outcome, InterruptedSave::Kept);
        std::string now;
        EXPECT_EQ(TryReadWholeFile(file_, now).FailedAt == FileStep::None, exists);
        EXPECT_TRUE(now == left) << "another program's file is not written over";
        EXPECT_TRUE(ReadWholeFile(settled[0].Copy) == old);
        if (!settled[0].NewCopy.empty())
            EXPECT_TRUE(ReadWholeFile(settled[0].NewCopy) == fresh || std::string(c.Name) == "new copy damaged");
        EXPECT_EQ(ReviewInterruptedSaves().size(), 1u) << "reported again at the next start";
        Put(file_, fresh);
        EXPECT_TRUE(ReviewInterruptedSaves().empty());
        EXPECT_EQ(KeptFiles(), 0);
    }
}

// The copies of the user's files go only into a folder that is privately the user's: with no
// HOME the user database names the home (never a shared /tmp folder anyone may have made
// first), and a folder that is a link is neither written to nor read from: a record planted
// there, naming our file, does not get its contents written into it.
TEST_F(SafeWrite, KeptCopiesGoOnlyIntoAFolderOfOurOwn) {
    unsetenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    const std::string savedHome = home ? home : "";
    unsetenv("HOME");
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(KeptCopiesFolder(), std::string(pw->pw_dir) + "/.cache/dadodez");
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache_.c_str(), 1);

    // A planted record: a cut-off write of "theirs" over our file, with copies that check out.
    const std::string elsewhere = dir_ + "/elsewhere";
    ASSERT_EQ(mkdir(cache_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), KeptCopiesFolder().c_str()), 0);
    Put(file_, "mine");
    {
        ScopedWriteFault denied(ScopedWriteFault::Create, EACCES);
        ScopedWriteFault fault(ScopedWriteFault::Write, EIO, 1);
        ScopedWriteFault restore(ScopedWriteFault::Restore, EIO);
        EXPECT_THROW(WriteFileSafely(file_, "theirs"), EWriteError);
    }
    EXPECT_EQ(ReadWholeFile(file_), "mine") << "no save in place without a folder for its copies";
    EXPECT_TRUE(Names(elsewhere).empty());
    fileio::CopyInfo info;
    struct stat st;
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    info.HasNew = true;
    info.Target = file_;
    info.Device = st.st_dev;
    info.Inode = st.st_ino;
    info.OldSize = 4;
    info.NewSize = 6;
    fileio::Hash oldHash, newHash;
    oldHash.Add("mine", 4);
    newHash.Add("theirs", 6);
    info.OldHash = oldHash.Value;
    info.NewHash = newHash.Value;
    Put(elsewhere + "/doc.txt.AAAAAA.old", "mine");
    Put(elsewhere + "/doc.txt.AAAAAA.new", "theirs");
    Put(elsewhere + "/doc.txt.AAAAAA.info", info.Format());
    Put(file_, "tine");
    EXPECT_TRUE(ReviewInterruptedSaves().empty());
    EXPECT_EQ(ReadWholeFile(file_), "tine");
    ASSERT_EQ(unlink(KeptCopiesFolder().c_str()), 0);
    ASSERT_EQ(rename(elsewhere.c_str(), KeptCopiesFolder().c_str()), 0);
    const std::vector<InterruptedSave> settled = ReviewInterruptedSaves();
    ASSERT_EQ(settled.size(), 1u) << "the same record in a folder of our own is settled";
    EXPECT_EQ(settled[0].Outcome, InterruptedSave::Finished);
    EXPECT_EQ(ReadWholeFile(file_), "theirs");
}

// A save keeps what the file carried (owner, group, mode, access control list, extended
// attributes) and never opens it wider: not through the mode, not through a default list of
// the folder, not by making another's file the saver's.
TEST_F(SafeWrite, ASaveKeepsOwnerModeAccessListAndAttributes) {
    auto aclText = [](const std::string& path) {
        acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
        if (!acl)
            return std::string("(none)");
        char* text = acl_to_any_text(acl, nullptr, ',', 0);
        std::string out = text ? text : "";
        acl_free(text);
        acl_free(acl);
        return out;
    };
    auto attribute = [](const std::string& path) {
        char value[16] = {};
        const ssize_t n = getxattr(path.c_str(), "user.note", value, sizeof value);
        return n < 0 ? std::string("(none)") : std::string(value, size_t(n));
    };
    auto inode = [](const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_ino;
    };

    // A list naming another user and group, and an attribute.
    Put(file_, "old");
    ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
    acl_t acl = acl_from_text("u::rw-,u:1:rw-,g::r--,g:4:r--,m::rw-,o::---");
    const bool lists = acl_set_file(file_.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    const bool attributes = setxattr(file_.c_str(), "user.note", "hi", 2, 0) == 0;
    const std::string listBefore = aclText(file_);
    const mode_t modeBefore = Mode(file_);
    const ino_t inodeBefore = inode(file_);
    WriteFileSafely(file_, "new");
    EXPECT_EQ(ReadWholeFile(file_), "new");
    EXPECT_NE(inode(file_), inodeBefore) << "written through a temporary file";
    EXPECT_EQ(Mode(file_), modeBefore);
    if (lists)
        EXPECT_EQ(aclText(file_), listBefore);
    if (attributes)
        EXPECT_EQ(attribute(file_), "hi");

    // A folder whose default list would give the new file entries the old one never had.
    const std::string open = dir_ + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    const std::string plain = open + "/plain.txt";
    Put(plain, "old");
    ASSERT_EQ(chmod(plain.c_str(), 0600), 0);
    acl_t inherited = acl_from_text("u::rwx,u:1:rwx,g::rwx,m::rwx,o::rwx");
    if (acl_set_file(open.c_str(), ACL_TYPE_DEFAULT, inherited) == 0) {
        WriteFileSafely(plain, "new");
        EXPECT_EQ(Mode(plain), 0600u);
        acl_t now = acl_get_file(plain.c_str(), ACL_TYPE_ACCESS);
        EXPECT_EQ(acl_equiv_mode(now, nullptr), 0) << aclText(plain);
        acl_free(now);
    }
    acl_free(inherited);
    if (!lists || !attributes)
        std::printf("[   NOTE   ] this file system keeps no %s here\n", !lists ? "access lists" : "user attributes");

    // Another's file in a group the saver belongs to, in a folder of that group: it stays
    // the owner's (rewritten in place); the saver's own file in that group keeps the group.
    if (geteuid() != 0)
        GTEST_SKIP() << "giving files to other owners needs root";
    constexpr unsigned Group = 4242;
    const std::string shared = dir_ + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0775), 0);
    ASSERT_EQ(chown(shared.c_str(), 0, Group), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    const std::string theirs = shared + "/theirs.txt", mine = shared + "/mine.txt";
    Put(theirs, "their text");
    ASSERT_EQ(chown(theirs.c_str(), 1, Group), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0660), 0);
    Put(mine, "my text");
    ASSERT_EQ(chown(mine.c_str(), test::UnprivilegedId, Group), 0);
    ASSERT_EQ(chmod(mine.c_str(), 0640), 0);
    ASSERT_TRUE(mkdir(cache_.c_str(), 0700) == 0 || errno == EEXIST);
    test::RunUnprivileged({cache_}, [&] {
        WriteFileSafely(theirs, "saved by a member");
        WriteFileSafely(mine, "saved by its owner");
    }, {Group});
    struct stat st {};
    ASSERT_EQ(stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(ReadWholeFile(theirs), "saved by a member");
    EXPECT_EQ(st.st_uid, 1u);
    EXPECT_EQ(st.st_gid, Group);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    ASSERT_EQ(stat(mine.c_str(), &st), 0);
    EXPECT_EQ(ReadWholeFile(mine), "saved by its owner");
    EXPECT_EQ(st.st_uid, test::UnprivilegedId);
    EXPECT_EQ(st.st_gid, Group);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(KeptCopiesFolder()).size(), 0u);
}

// What a save returns is the file's identity as written; another program's rewrite, replace or
// removal changes what stands under the name.
TEST_F(SafeWrite, TheIdentityWrittenTellsLaterChangesApart) {
    Put(file_, "old");
    const FileIdentity written = WriteFileSafely(file_, "new");
    EXPECT_TRUE(written.Known);
    EXPECT_EQ(CurrentIdentity(file_), written);
    EXPECT_FALSE(ChangedSince(written, file_));
    EXPECT_FALSE(ChangedSince(FileIdentity{}, file_)) << "nothing known, nothing to ask";
    const struct {
        const char* Name;
        std::function<void()> Change;
    } changes[] = {
        {"rewritten", [&] { Put(file_, "theirs"); }},
        {"touched", [&] {
             const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             utimensat(AT_FDCWD, file_.c_str(), times, 0);
         }},
        {"rewritten at its size, its time put back", [&] {
             struct stat st;
             stat(file_.c_str(), &st);
             std::this_thread::sleep_for(std::chrono::milliseconds(20)); // past the clock's tick
             Put(file_, "wen");
             const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
             utimensat(AT_FDCWD, file_.c_str(), times, 0);
         }},
        {"replaced", [&] {
             Put(file_ + ".x", "new");
             rename((file_ + ".x").c_str(), file_.c_str());
         }},
        {"removed", [&] { unlink(file_.c_str()); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.Name);
        const FileIdentity known = WriteFileSafely(file_, "new");
        c.Change();
        EXPECT_TRUE(ChangedSince(known, file_));
    }
    {
        ScopedWriteFault denied(ScopedWriteFault::Create, EACCES);
        Put(file_, "old");
        const FileIdentity inPlace = WriteFileSafely(file_, "in place");
        EXPECT_EQ(inPlace, CurrentIdentity(file_));
    }
    EXPECT_FALSE(WriteFileSafely("/dev/null", "x").Known);
}

// A real full disk (a small tmpfs) on both paths: the save fails before a byte of the file
// changes.
TEST_F(SafeWrite, AFullDiskLeavesTheOldFileOnBothPaths) {
    const std::string mountPoint = dir_ + "/small";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=512k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    const std::string file = mountPoint + "/doc.txt";
    const std::string old(200 * 1024, 'o');
    const std::string fresh(600 * 1024, 'n'); // more than the disk holds
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "rename");
        Put(file, old);
        std::unique_ptr<ScopedWriteFault> denied;
        if (inPlace)
            denied = std::make_unique<ScopedWriteFault>(ScopedWriteFault::Create, EACCES);
        EXPECT_THROW(WriteFileSafely(file, fresh), EWriteError);
        EXPECT_TRUE(ReadWholeFile(file) == old);
        EXPECT_EQ(Names(mountPoint), std::vector<std::string>{"doc.txt"});
    }
    EXPECT_EQ(KeptFiles(), 0);
    umount2(mountPoint.c_str(), MNT_DETACH);
}

// Temporary files are named as ours; one that a killed save left is removed at the next save
// of the same file, while another file's, a running save's and a stranger's stay.
TEST_F(SafeWrite, StaleTemporaryFilesOfOursAreRemovedAtTheNextSave) {
    Put(file_, "old");
    const std::string stale = dir_ + "/.doc.txt.dadodez-save-Ab12Cd";
    const std::string running = dir_ + "/.doc.txt.dadodez-save-Zz99Yy";
    const std::string otherFile = dir_ + "/.other.txt.dadodez-save-Ab12Cd";
    const std::string stranger = dir_ + "/.doc.txt.Ab12Cd";
    for (const std::string& path : {stale, running, otherFile, stranger})
        Put(path, "partial");
    const int lock = open(running.c_str(), O_RDONLY);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    WriteFileSafely(file_, "new");
    close(lock);
    EXPECT_EQ(ReadWholeFile(file_), "new");
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{".doc.txt.Ab12Cd", ".doc.txt.dadodez-save-Zz99Yy",
                                                     ".other.txt.dadodez-save-Ab12Cd", "doc.txt"}));
}

// A save about to put its finished temporary file in place still holds its lock: another
// instance's save of the same file, sweeping just then, leaves it, and the later rename wins.
TEST_F(SafeWrite, ASweepJustBeforeTheRenameLeavesTheFinishedFile) {
    Put(file_, "old");
    struct SweepFirst : WriteCalls {
        std::string Target;
        bool Swept = false;
        int Rename(const char* from, const char* to) override {
            if (!Swept) {
                Swept = true;
                WriteFileSafely(Target, "theirs");
            }
            return WriteCalls::Rename(from, to);
        }
    } calls;
    calls.Target = file_;
    SetWriteCalls(&calls);
    EXPECT_NO_THROW(WriteFileSafely(file_, "ours"));
    SetWriteCalls(nullptr);
    EXPECT_TRUE(calls.Swept);
    EXPECT_EQ(ReadWholeFile(file_), "ours");
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"doc.txt"});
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

// A document made piece by piece while it is written: the file gets every piece in order, and
// a failure in a later piece, or a source that cannot make one, leaves the old file as it was
// with no temporary file behind; the in-place rewrite gets the whole contents too.
TEST_F(SafeWrite, PiecesFromASourceAreWrittenWholeOrNotAtAll) {
    const std::string old = "old contents";
    std::string expected;
    for (int k = 0; k < 40; ++k)
        expected += std::string(size_t(50000 + k), char('a' + k % 26));
    auto source = [&expected](bool throwing = false) {
        return ByteSource([&expected, throwing, at = size_t(0), buffers = std::vector<std::string>(2),
                           turn = 0]() mutable -> std::string_view {
            // Each piece in its own buffer, reused every second call, as the contract allows.
            std::string& piece = buffers[turn ^= 1];
            piece = expected.substr(at, std::min<size_t>(expected.size() - at, 50000 + at % 7));
            at += piece.size();
            if (throwing && at > expected.size() / 2)
                throw std::bad_alloc();
            return piece;
        });
    };
    Put(file_, old);
    WriteFileSafely(file_, source());
    EXPECT_EQ(ReadWholeFile(file_), expected);

    Put(file_, old);
    {
        ScopedWriteFault diskFull(ScopedWriteFault::Write, ENOSPC, expected.size() - 10);
        EXPECT_THROW(WriteFileSafely(file_, source()), EWriteError);
    }
    EXPECT_EQ(ReadWholeFile(file_), old);
    EXPECT_THROW(WriteFileSafely(file_, source(true)), std::bad_alloc);
    EXPECT_EQ(ReadWholeFile(file_), old);
    EXPECT_EQ(Entries(), 1) << "temporary file left behind";

    for (ScopedWriteFault::Step step : {ScopedWriteFault::Create, ScopedWriteFault::Rename}) {
        Put(file_, old);
        ScopedWriteFault inPlace(step, step == ScopedWriteFault::Create ? EACCES : EPERM);
        WriteFileSafely(file_, source());
        EXPECT_EQ(ReadWholeFile(file_), expected) << "in place after step " << step;
        EXPECT_EQ(Entries(), 1);
    }
}
