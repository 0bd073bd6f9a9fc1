#include "recovery/InterruptedSaves.h"

#include "platform/files/FileIO.h"
#include "platform/files/FileIOInternal.h"
#include "platform/files/KeptCopies.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dz {

namespace {

using namespace fileio;

// A file of the record: a regular file of ours, never followed through a link.
int OpenRecordFile(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.Valid() && (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()))
        fd.Close();
    return fd.Release();
}

// Finishes or undoes one interrupted save whose description could be read, when the file is
// what the cut-off write left: the file the save began on (same device, inode and birth), and
// in it the first bytes of the new contents followed by the rest of the old ones, checked
// against both copies. Anything else (replaced, removed, repaired or rewritten by another
// program since, or a copy that is not whole) is left as it stands, and the copies are kept.
InterruptedSave Settle(const CopyInfo& info, int oldCopy, const std::string& newPath) {
    InterruptedSave save{info.Target, {}, {}, InterruptedSave::Kept};
    Fd target(::open(info.Target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!info.HasNew || !target.Valid() || ::fstat(target.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        uint64_t(st.st_dev) != info.Device || uint64_t(st.st_ino) != info.Inode)
        return save;
    if (const uint64_t born = BirthOf(target.Get()); born && info.Born && born != info.Born)
        return save; // a new file under a reused inode number
    Fd fresh(OpenRecordFile(newPath));
    if (!fresh.Valid() || !Holds(fresh.Get(), info.NewSize, info.NewHash) || !Holds(oldCopy, info.OldSize, info.OldHash) ||
        !IsCutOffWrite(target.Get(), oldCopy, fresh.Get(), info.OldSize, info.NewSize))
        return save;
    if (PutBack(fresh.Get(), target.Get(), off_t(info.NewSize), WriteCalls::NewContents) == 0)
        save.Outcome = InterruptedSave::Finished;
    else if (PutBack(oldCopy, target.Get(), off_t(info.OldSize), WriteCalls::Restore) == 0)
        save.Outcome = InterruptedSave::Restored;
    return save;
}

} // namespace

std::vector<InterruptedSave> ReviewInterruptedSaves() {
    std::vector<InterruptedSave> found;
    const std::string folder = KeptCopiesFolder();
    // A folder that is not privately ours may hold records someone else wrote, naming our
    // files and contents of theirs: none of it is read.
    if (folder.empty() || CheckPrivateFolder(folder) != 0)
        return found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir))
        names.emplace_back(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());

    auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    auto stemOf = [](const std::string& path, const char* suffix) {
        return path.substr(0, path.size() - std::string(suffix).size());
    };
    for (const std::string& name : names) {
        if (!endsWith(name, CopySuffix))
            continue;
        const std::string copyPath = folder + "/" + name;
        const std::string stem = stemOf(copyPath, CopySuffix);
        const std::string newPath = stem + NewSuffix, infoPath = stem + InfoSuffix;
        Fd copy(OpenRecordFile(copyPath));
        if (!copy.Valid())
            continue;
        if (::flock(copy.Get(), LOCK_EX | LOCK_NB) != 0)
            continue; // a save that is still running
        auto removeRecord = [&] {
            ::unlink(copyPath.c_str());
            ::unlink(newPath.c_str());
            ::unlink(infoPath.c_str());
        };
        std::string text;
        CopyInfo info;
        if (!TryReadRegularFile(infoPath, text, 1 << 16) || !info.Parse(text)) {
            // Killed before the description was complete: the file was not touched yet.
            removeRecord();
            continue;
        }
        off_t size = 0;
        uint64_t hash = 0;
        Fd target(::open(info.Target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        const bool hashed = target.Valid() && HashFile(target.Get(), size, hash);
        target.Close();
        // The save had completed, or had not begun to change the file: nothing is lost.
        if (hashed && ((uint64_t(size) == info.NewSize && hash == info.NewHash) ||
                       (uint64_t(size) == info.OldSize && hash == info.OldHash))) {
            removeRecord();
            continue;
        }
        InterruptedSave save = Settle(info, copy.Get(), newPath);
        if (save.Outcome == InterruptedSave::Kept) {
            save.Copy = copyPath;
            if (::access(newPath.c_str(), F_OK) == 0)
                save.NewCopy = newPath;
        } else {
            removeRecord();
        }
        found.push_back(std::move(save));
    }
    // Copies and descriptions whose old copy is gone.
    for (const std::string& name : names) {
        for (const char* suffix : {InfoSuffix, NewSuffix}) {
            if (!endsWith(name, suffix))
                continue;
            const std::string path = folder + "/" + name;
            if (::access((stemOf(path, suffix) + CopySuffix).c_str(), F_OK) != 0)
                ::unlink(path.c_str());
        }
    }
    return found;
}

} // namespace dz
