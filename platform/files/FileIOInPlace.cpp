// Rewriting a file in place, as safely as a rename: the space is reserved before a byte of
// the file changes, and a copy of the old contents stays in the cache folder until the new
// contents are complete and on disk. A save that fails midway is undone from the copy; one
// that is killed leaves the copy, which the next start reports.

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
#include <vector>

namespace dz {

namespace fileio {

namespace {

constexpr const char* InfoMagic = "dadodez kept copy 1";
constexpr const char* CopySuffix = ".old";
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

// Everything known about a kept copy: written beside it before the file is touched.
struct CopyInfo {
    uint64_t OldSize = 0, OldHash = 0, NewSize = 0, NewHash = 0;
    std::string Target;

    std::string Format() const {
        return std::string(InfoMagic) + "\n" + std::to_string(OldSize) + "\n" + std::to_string(OldHash) + "\n" +
               std::to_string(NewSize) + "\n" + std::to_string(NewHash) + "\n" + Target;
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
        std::string magic, fields[4];
        if (!line(magic) || magic != InfoMagic)
            return false;
        for (std::string& f : fields)
            if (!line(f) || f.empty() || f.find_first_not_of("0123456789") != std::string::npos)
                return false;
        OldSize = std::strtoull(fields[0].c_str(), nullptr, 10);
        OldHash = std::strtoull(fields[1].c_str(), nullptr, 10);
        NewSize = std::strtoull(fields[2].c_str(), nullptr, 10);
        NewHash = std::strtoull(fields[3].c_str(), nullptr, 10);
        Target = text.substr(pos);
        return !Target.empty();
    }
};

// A kept copy: the old contents, its description beside it, and a lock on the copy that
// tells a concurrent start that this save is still running.
struct KeptCopy {
    std::string CopyPath, InfoPath;
    Fd Copy;

    int Make(int target, const CopyInfo& info) {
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
        InfoPath = CopyPath.substr(0, CopyPath.size() - std::string(CopySuffix).size()) + InfoSuffix;
        Fd infoFd(::open(InfoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!infoFd.Valid())
            return errno;
        const std::string text = info.Format();
        if (int err = WriteAll(infoFd.Get(), text.data(), text.size(), WriteCalls::KeptCopy))
            return err;
        if (CurrentWriteCalls().Sync(infoFd.Get(), WriteCalls::KeptCopy) != 0 || infoFd.Close() != 0)
            return errno;
        return SyncFolder(folder);
    }
    // The copy goes first: a description without its copy is dropped at the next start.
    void Remove() {
        if (!CopyPath.empty())
            ::unlink(CopyPath.c_str());
        if (!InfoPath.empty())
            ::unlink(InfoPath.c_str());
        CopyPath.clear();
        InfoPath.clear();
    }
};

} // namespace

FileResult WriteInPlace(const std::string& target, const char* data, size_t size) {
    // Read access is needed for the copy of the old contents; without it nothing is changed.
    Fd fd(::open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid())
        return Failed(FileStep::Create, errno);
    CopyInfo info;
    info.Target = target;
    off_t oldSize = 0;
    uint64_t oldHash = 0;
    if (!HashFile(fd.Get(), oldSize, oldHash))
        return Failed(FileStep::Write, errno ? errno : EIO);
    info.OldSize = uint64_t(oldSize);
    info.OldHash = oldHash;
    Hash newHash;
    newHash.Add(data, size);
    info.NewSize = size;
    info.NewHash = newHash.Value;

    // The whole new size first, so a full disk fails before any byte changes; a file system
    // that cannot reserve is written all the same, the copy covering a failure.
    if (off_t(size) > oldSize) {
        const int reserved = CurrentWriteCalls().Reserve(fd.Get(), off_t(size));
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            return Failed(FileStep::Write, errno);
    }

    KeptCopy copy;
    if (int err = copy.Make(fd.Get(), info)) {
        copy.Remove();
        return Failed(FileStep::Write, err);
    }

    int err = ::lseek(fd.Get(), 0, SEEK_SET) < 0 ? errno : WriteAll(fd.Get(), data, size);
    if (!err && off_t(size) < oldSize && ::ftruncate(fd.Get(), off_t(size)) != 0)
        err = errno;
    if (!err && CurrentWriteCalls().Sync(fd.Get(), WriteCalls::NewContents) != 0)
        err = errno;
    if (!err) {
        copy.Remove();
        return {};
    }

    // Put the old contents back; only when that fails too does the copy stay, and the
    // message says where it is.
    int restoreErr = CopyRange(copy.Copy.Get(), fd.Get(), oldSize, WriteCalls::Restore);
    if (!restoreErr && ::ftruncate(fd.Get(), oldSize) != 0)
        restoreErr = errno;
    if (!restoreErr && CurrentWriteCalls().Sync(fd.Get(), WriteCalls::Restore) != 0)
        restoreErr = errno;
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

std::vector<InterruptedSave> ReviewInterruptedSaves() {
    using namespace fileio;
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
    for (const std::string& name : names) {
        if (!endsWith(name, CopySuffix))
            continue;
        const std::string copyPath = folder + "/" + name;
        const std::string infoPath = copyPath.substr(0, copyPath.size() - std::string(CopySuffix).size()) + InfoSuffix;
        Fd copy(::open(copyPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!copy.Valid())
            continue;
        if (::flock(copy.Get(), LOCK_EX | LOCK_NB) != 0)
            continue; // a save that is still running
        std::string text;
        CopyInfo info;
        if (!TryReadRegularFile(infoPath, text, 1 << 16) || !info.Parse(text)) {
            // Killed before the description was complete: the file was not touched yet.
            ::unlink(copyPath.c_str());
            ::unlink(infoPath.c_str());
            continue;
        }
        off_t size = 0;
        uint64_t hash = 0;
        Fd target(::open(info.Target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        const bool hashed = target.Valid() && HashFile(target.Get(), size, hash);
        // The save had completed, or had not begun to change the file: nothing is lost.
        if (hashed && ((uint64_t(size) == info.NewSize && hash == info.NewHash) ||
                       (uint64_t(size) == info.OldSize && hash == info.OldHash))) {
            ::unlink(copyPath.c_str());
            ::unlink(infoPath.c_str());
            continue;
        }
        found.push_back({info.Target, copyPath});
    }
    // Descriptions whose copy is gone.
    for (const std::string& name : names) {
        if (!endsWith(name, InfoSuffix))
            continue;
        const std::string infoPath = folder + "/" + name;
        const std::string copyPath = infoPath.substr(0, infoPath.size() - std::string(InfoSuffix).size()) + CopySuffix;
        if (::access(copyPath.c_str(), F_OK) != 0)
            ::unlink(infoPath.c_str());
    }
    return found;
}

} // namespace dz
