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

} // namespace dz
