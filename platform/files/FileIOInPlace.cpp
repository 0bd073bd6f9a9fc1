// Rewriting a file in place, as safely as a rename: the space is reserved before a byte of
// the file changes, and the old contents and the new ones both lie on disk in the cache
// folder, with a description of the save, before the file is touched. A save that fails
// midway is undone from the old copy. One that is killed (or loses power) is finished at the
// next start from the new copy, or undone from the old one where it cannot be finished, so
// the file is always found whole, old or new.

#include "platform/files/FileIO.h"
#include "platform/files/FileIOInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dz {

namespace fileio {

namespace {

// Version 1 descriptions (no new copy, no file identity) are still read: such a save can
// only be reported.
constexpr const char* InfoMagicV1 = "dadodez kept copy 1";
constexpr const char* InfoMagic = "dadodez kept copy 2";
constexpr const char* CopySuffix = ".old";
constexpr const char* NewSuffix = ".new";
constexpr const char* InfoSuffix = ".info";
constexpr size_t CopyChunk = size_t(1) << 20;

// FNV-1a over the bytes: enough to tell the new contents from anything else at the next start.
struct Hash {
    uint64_t Value = 1469598103934665603ULL;
    void Add(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            Value ^= static_cast<unsigned char>(data[i]);
            Value *= 1099511628211ULL;
        }
    }
};

void MakeFolders(const std::string& folder) {
    for (size_t pos = 1; pos <= folder.size(); ++pos)
        if (pos == folder.size() || folder[pos] == '/')
            (void)::mkdir(folder.substr(0, pos).c_str(), 0700);
}

int SyncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.Valid() && ::fsync(dir.Get()) == 0 ? 0 : errno;
}

// Copies length bytes from one descriptor to another, both from offset 0.
int CopyRange(int from, int to, off_t length, WriteCalls::Part part) {
    std::vector<char> buffer(CopyChunk);
    off_t done = 0;
    if (::lseek(to, 0, SEEK_SET) < 0)
        return errno;
    while (done < length) {
        const size_t want = size_t(std::min<off_t>(length - done, off_t(buffer.size())));
        const ssize_t got = ::pread(from, buffer.data(), want, done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return EIO; // shrunk under us
        if (int err = WriteAll(to, buffer.data(), size_t(got), part))
            return err;
        done += got;
    }
    return 0;
}

bool HashFile(int fd, off_t& size, uint64_t& hash) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    size = st.st_size;
    std::vector<char> buffer(CopyChunk);
    Hash h;
    for (off_t done = 0; done < size;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        h.Add(buffer.data(), size_t(got));
        done += got;
    }
    hash = h.Value;
    return true;
}

// Everything known about a save in place: written beside the copies before the file is
// touched.
struct CopyInfo {
    uint64_t OldSize = 0, OldHash = 0, NewSize = 0, NewHash = 0;
    bool HasNew = false; // version 2: the new contents are kept, and the file's identity
    uint64_t Device = 0, Inode = 0;
    uint64_t Born = 0; // the file's birth time in nanoseconds (0: unknown), as inodes are reused
    std::string Target;

    std::string Format() const {
        std::string text = std::string(InfoMagic) + "\n";
        for (uint64_t n : {OldSize, OldHash, NewSize, NewHash, Device, Inode, Born})
            text += std::to_string(n) + "\n";
        return text + Target;
    }
    // The target's bytes come last and may hold any byte, line breaks included.
    bool Parse(const std::string& text) {
        size_t pos = 0;
        auto line = [&](std::string& out) {
            const size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                return false;
            out = text.substr(pos, end - pos);
            pos = end + 1;
            return true;
        };
        std::string magic;
        if (!line(magic) || (magic != InfoMagic && magic != InfoMagicV1))
            return false;
        HasNew = magic == InfoMagic;
        uint64_t* fields[7] = {&OldSize, &OldHash, &NewSize, &NewHash, &Device, &Inode, &Born};
        for (int i = 0; i < (HasNew ? 7 : 4); ++i) {
            std::string f;
            if (!line(f) || f.empty() || f.size() > 20 || f.find_first_not_of("0123456789") != std::string::npos)
                return false;
            *fields[i] = std::strtoull(f.c_str(), nullptr, 10);
        }
        Target = text.substr(pos);
        return !Target.empty();
    }
};

// When the open file came into being, in nanoseconds; 0 where the file system does not say.
uint64_t BirthOf(int fd) {
    struct statx stx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &stx) != 0 || !(stx.stx_mask & STATX_BTIME))
        return 0;
    return uint64_t(stx.stx_btime.tv_sec) * 1000000000u + stx.stx_btime.tv_nsec;
}

// Writes a whole file of the cache folder and makes it durable.
int WriteCacheFile(int fd, const char* data, size_t size) {
    if (int err = WriteAll(fd, data, size, WriteCalls::KeptCopy))
        return err;
    return CurrentWriteCalls().Sync(fd, WriteCalls::KeptCopy) != 0 ? errno : 0;
}

// A save's record in the cache folder: the old contents, the new ones, their description,
// and a lock on the old copy that tells a concurrent start that this save is still running.
struct KeptCopy {
    std::string CopyPath, NewPath, InfoPath;
    Fd Copy;

    int Make(int target, const CopyInfo& info, const char* data) {
        const std::string folder = KeptCopiesFolder();
        MakeFolders(folder);
        std::string name = folder + "/" + BaseName(info.Target).substr(0, 200) + ".XXXXXX" + CopySuffix;
        Copy.Reset(CurrentWriteCalls().MakeCopy(name.data(), int(std::string(CopySuffix).size())));
        if (!Copy.Valid())
            return errno;
        ::fcntl(Copy.Get(), F_SETFD, FD_CLOEXEC);
        CopyPath = name;
        ::flock(Copy.Get(), LOCK_EX);
        if (int err = CopyRange(target, Copy.Get(), off_t(info.OldSize), WriteCalls::KeptCopy))
            return err;
        if (CurrentWriteCalls().Sync(Copy.Get(), WriteCalls::KeptCopy) != 0)
            return errno;
        const std::string stem = CopyPath.substr(0, CopyPath.size() - std::string(CopySuffix).size());
        NewPath = stem + NewSuffix;
        Fd newFd(::open(NewPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!newFd.Valid()) {
            NewPath.clear();
            return errno;
        }
        if (int err = WriteCacheFile(newFd.Get(), data, size_t(info.NewSize)))
            return err;
        if (newFd.Close() != 0)
            return errno;
        // The description last: once it is on disk, the next start finds a complete record.
        InfoPath = stem + InfoSuffix;
        Fd infoFd(::open(InfoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!infoFd.Valid()) {
            InfoPath.clear();
            return errno;
        }
        const std::string text = info.Format();
        if (int err = WriteCacheFile(infoFd.Get(), text.data(), text.size()))
            return err;
        if (infoFd.Close() != 0)
            return errno;
        return SyncFolder(folder);
    }
    // The old copy goes first: a description or a new copy without it is dropped at the next
    // start.
    void Remove() {
        for (std::string* path : {&CopyPath, &NewPath, &InfoPath}) {
            if (!path->empty())
                ::unlink(path->c_str());
            path->clear();
        }
    }
};

// Puts size bytes of a copy into the file, cuts it there and makes it durable.
int PutBack(int from, int target, off_t size, WriteCalls::Part part) {
    int err = CopyRange(from, target, size, part);
    if (!err && ::ftruncate(target, size) != 0)
        err = errno;
    if (!err && CurrentWriteCalls().Sync(target, part) != 0)
        err = errno;
    return err;
}

// Whether a copy in the cache folder holds exactly the contents described.
bool Holds(int fd, uint64_t size, uint64_t hash) {
    off_t actual = 0;
    uint64_t actualHash = 0;
    return HashFile(fd, actual, actualHash) && uint64_t(actual) == size && actualHash == hash;
}

} // namespace

FileResult WriteInPlace(const std::string& target, const char* data, size_t size) {
    // Read access is needed for the copy of the old contents; without it nothing is changed.
    Fd fd(::open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid())
        return Failed(FileStep::Create, errno);
    CopyInfo info;
    info.Target = target;
    info.HasNew = true;
    off_t oldSize = 0;
    uint64_t oldHash = 0;
    if (!HashFile(fd.Get(), oldSize, oldHash))
        return Failed(FileStep::Write, errno ? errno : EIO);
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return Failed(FileStep::Write, errno);
    info.Device = uint64_t(st.st_dev);
    info.Inode = uint64_t(st.st_ino);
    info.Born = BirthOf(fd.Get());
    info.OldSize = uint64_t(oldSize);
    info.OldHash = oldHash;
    Hash newHash;
    newHash.Add(data, size);
    info.NewSize = size;
    info.NewHash = newHash.Value;

    // The whole new size first, so a full disk fails before any byte changes; a file system
    // that cannot reserve is written all the same, the copies covering a failure.
    if (off_t(size) > oldSize) {
        const int reserved = CurrentWriteCalls().Reserve(fd.Get(), off_t(size));
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            return Failed(FileStep::Write, errno);
    }

    KeptCopy copy;
    if (int err = copy.Make(fd.Get(), info, data)) {
        copy.Remove();
        return Failed(FileStep::Write, err);
    }

    int err = ::lseek(fd.Get(), 0, SEEK_SET) < 0 ? errno : WriteAll(fd.Get(), data, size);
    if (!err && off_t(size) < oldSize && ::ftruncate(fd.Get(), off_t(size)) != 0)
        err = errno;
    if (!err && CurrentWriteCalls().Sync(fd.Get(), WriteCalls::NewContents) != 0)
        err = errno;
    if (!err) {
        FileResult done;
        done.Written = IdentityOf(fd.Get());
        copy.Remove();
        return done;
    }

    // Put the old contents back; only when that fails too does the record stay (the next
    // start finishes the save from it), and the message says where the old contents are.
    const int restoreErr = PutBack(copy.Copy.Get(), fd.Get(), oldSize, WriteCalls::Restore);
    if (!restoreErr) {
        copy.Remove();
        return Failed(FileStep::Write, err);
    }
    return Failed(FileStep::Write, err, copy.CopyPath);
}

} // namespace fileio

std::string KeptCopiesFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base = cache && cache[0] == '/' ? cache : "";
    if (base.empty()) {
        const char* home = std::getenv("HOME");
        std::string h = home && home[0] ? home : "";
        if (h.empty())
            if (const passwd* pw = ::getpwuid(::getuid()))
                h = pw->pw_dir ? pw->pw_dir : "";
        base = (h.empty() ? std::string("/tmp") : h) + "/.cache";
    }
    return base + "/dadodez";
}

namespace {

using namespace fileio;

// Finishes or undoes one interrupted save whose description could be read. The file is
// touched only while it is the file the save began on (same device and inode): one that
// another program replaced or removed since is left alone, and the copies are kept.
InterruptedSave Settle(const CopyInfo& info, int oldCopy, const std::string& newPath) {
    InterruptedSave save{info.Target, {}, {}, InterruptedSave::Kept};
    Fd target(::open(info.Target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!info.HasNew || !target.Valid() || ::fstat(target.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        uint64_t(st.st_dev) != info.Device || uint64_t(st.st_ino) != info.Inode)
        return save;
    if (const uint64_t born = BirthOf(target.Get()); born && info.Born && born != info.Born)
        return save; // a new file under a reused inode number
    Fd fresh(::open(newPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fresh.Valid() && Holds(fresh.Get(), info.NewSize, info.NewHash) &&
        PutBack(fresh.Get(), target.Get(), off_t(info.NewSize), WriteCalls::NewContents) == 0) {
        save.Outcome = InterruptedSave::Finished;
        return save;
    }
    if (Holds(oldCopy, info.OldSize, info.OldHash) &&
        PutBack(oldCopy, target.Get(), off_t(info.OldSize), WriteCalls::Restore) == 0)
        save.Outcome = InterruptedSave::Restored;
    return save;
}

} // namespace

std::vector<InterruptedSave> ReviewInterruptedSaves() {
    std::vector<InterruptedSave> found;
    const std::string folder = KeptCopiesFolder();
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
        Fd copy(::open(copyPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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
