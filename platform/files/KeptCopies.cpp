#include "platform/files/KeptCopies.h"
#include "platform/files/FileIOInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dz {

namespace fileio {

namespace {

constexpr size_t CopyChunk = size_t(1) << 20;

} // namespace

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

bool CopyInfo::Parse(const std::string& text) {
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

uint64_t BirthOf(int fd) {
    struct statx stx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &stx) != 0 || !(stx.stx_mask & STATX_BTIME))
        return 0;
    return uint64_t(stx.stx_btime.tv_sec) * 1000000000u + stx.stx_btime.tv_nsec;
}

int PutBack(int from, int target, off_t size, WriteCalls::Part part) {
    int err = CopyRange(from, target, size, part);
    if (!err && ::ftruncate(target, size) != 0)
        err = errno;
    if (!err && CurrentWriteCalls().Sync(target, part) != 0)
        err = errno;
    return err;
}

bool Holds(int fd, uint64_t size, uint64_t hash) {
    off_t actual = 0;
    uint64_t actualHash = 0;
    return HashFile(fd, actual, actualHash) && uint64_t(actual) == size && actualHash == hash;
}

} // namespace fileio

std::string KeptCopiesFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return std::string(cache) + "/dadodez";
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] == '/' ? home : "";
    if (h.empty())
        if (const passwd* pw = ::getpwuid(::geteuid()))
            h = pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : "";
    // No home of our own: a shared folder (/tmp) is no place for copies of the user's files.
    return h.empty() ? std::string() : h + "/.cache/dadodez";
}

int PrepareKeptCopiesFolder(std::string& folder) {
    folder = KeptCopiesFolder();
    if (folder.empty())
        return ENOENT;
    for (size_t pos = 1; pos <= folder.size(); ++pos)
        if (pos == folder.size() || folder[pos] == '/')
            if (::mkdir(folder.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST)
                return errno;
    return fileio::CheckPrivateFolder(folder);
}

namespace fileio {

int CheckPrivateFolder(const std::string& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR; // a link among them: it may lead anywhere
    if (st.st_uid != ::geteuid())
        return EPERM;
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return errno;
    // Whoever may write the folder above may swap ours for another: only its owner (or root),
    // or anyone under the sticky bit, which keeps others from renaming what is ours.
    const size_t slash = folder.rfind('/');
    const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
    struct stat up {};
    if (::stat(parent.c_str(), &up) != 0)
        return errno;
    if (up.st_uid != ::geteuid() && up.st_uid != 0)
        return EPERM;
    if ((up.st_mode & 022) != 0 && !(up.st_mode & S_ISVTX))
        return EPERM;
    return 0;
}

namespace {

// Reads exactly size bytes at offset from fd (fewer only at its end); false on an error.
bool ReadAt(int fd, char* out, size_t size, off_t at, size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, at + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    return true;
}

} // namespace

bool IsCutOffWrite(int file, int oldCopy, int newCopy, uint64_t oldSize, uint64_t newSize) {
    struct stat st {};
    if (::fstat(file, &st) != 0)
        return false;
    const uint64_t size = uint64_t(st.st_size);
    // The write goes from the start and cuts the file only once the new contents are whole:
    // until then the file is at least as long as the old one, and longer only by new bytes.
    if (size < oldSize || size > std::max(oldSize, newSize))
        return false;
    // prefix: how far the file holds the new contents; tail: where the run of old contents
    // that reaches the file's end begins. A cut-off write has tail <= prefix.
    uint64_t prefix = 0, tail = 0;
    bool newRun = true;
    std::vector<char> a(CopyChunk), o(CopyChunk), n(CopyChunk);
    for (uint64_t at = 0; at < size;) {
        const size_t want = size_t(std::min<uint64_t>(size - at, CopyChunk));
        size_t gotA = 0, gotO = 0, gotN = 0;
        if (!ReadAt(file, a.data(), want, off_t(at), gotA) || gotA != want)
            return false;
        if (at < oldSize && (!ReadAt(oldCopy, o.data(), size_t(std::min<uint64_t>(want, oldSize - at)), off_t(at), gotO) ||
                             gotO != std::min<uint64_t>(want, oldSize - at)))
            return false;
        if (newRun && at < newSize &&
            (!ReadAt(newCopy, n.data(), size_t(std::min<uint64_t>(want, newSize - at)), off_t(at), gotN) ||
             gotN != std::min<uint64_t>(want, newSize - at)))
            return false;
        for (size_t i = 0; i < want; ++i) {
            if (newRun) {
                if (i < gotN && a[i] == n[i])
                    prefix = at + i + 1;
                else
                    newRun = false;
            }
            if (i >= gotO || a[i] != o[i])
                tail = at + i + 1;
        }
        at += want;
    }
    return tail <= prefix;
}

} // namespace fileio

} // namespace dz
