#include "platform/files/FileIO.h"

#include "platform/base/Errors.h"
#include "platform/files/FileIOInternal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <future>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dz {

namespace fileio {

namespace {

WriteCalls systemCalls;
WriteCalls* installedCalls = nullptr;

} // namespace

std::string DirName(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

FileResult Failed(FileStep step, int err, std::string keptCopy) { return FileResult{step, err, std::move(keptCopy)}; }

int WriteAll(int fd, const char* data, size_t size, WriteCalls::Part part) {
    size_t written = 0;
    while (written < size) {
        const size_t chunk = std::min(size - written, size_t(1) << 30);
        ssize_t n = CurrentWriteCalls().Write(fd, data + written, chunk, part);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        written += size_t(n);
    }
    return {};
}

} // namespace fileio

using namespace fileio;

namespace {

// Follows a chain of symbolic links to the file they finally name (which may not exist yet).
std::string ResolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> buffer(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
        if (n < 0)
            return path;
        std::string target(buffer.data(), size_t(n));
        path = !target.empty() && target[0] == '/' ? target : DirName(path) + "/" + target;
    }
    return path; // a loop: let the open report it
}

mode_t CurrentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Our temporary files are named after the target with a tag no other program uses, so a
// save killed midway leaves a file that can be recognised and removed at the next save.
constexpr const char* TempTag = ".dadodez-save-";
constexpr size_t TempRandom = 6; // mkstemp's XXXXXX

std::string TempPrefix(const std::string& target) {
    // A long name is cut, so the temporary name stays within the 255-byte limit.
    return DirName(target) + "/." + BaseName(target).substr(0, 200) + TempTag;
}

// Removes temporary files of ours for this target that a killed save left behind. A save
// that is still running (in another instance) holds a lock on its file and is left alone; one
// that has made its file and not locked it yet finds it gone once it locks it, and starts
// again under a new name.
void RemoveStaleTemps(const std::string& target) {
    const std::string prefix = TempPrefix(target);
    const std::string folder = DirName(target);
    const std::string stem = prefix.substr(folder.size() + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() == stem.size() + TempRandom && name.compare(0, stem.size(), stem) == 0)
            stale.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& path : stale) {
        Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st;
        if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
    }
}

// The size of the pieces a buffer is written in.
constexpr size_t WritePiece = size_t(8) << 20;

// A reader that goes away must not end the program: the write then fails with EPIPE.
void IgnoreBrokenPipes() {
    static const bool ignored = [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGPIPE, &action, nullptr) == 0;
    }();
    (void)ignored;
}

// Writes without ever waiting longer than the deadline in all: a pipe whose reader stops
// reading, or a slow device, must not hold the window.
int WriteAllBefore(int fd, const char* data, size_t size, std::chrono::steady_clock::time_point deadline) {
    size_t written = 0;
    while (written < size) {
        size_t chunk = std::min<size_t>(size - written, size_t(1) << 20);
        ssize_t n = ::write(fd, data + written, chunk);
        if (n > 0) {
            written += size_t(n);
            continue;
        }
        if (n == 0)
            return ENOSPC;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return errno;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return ETIMEDOUT;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, int(left.count())) < 0 && errno != EINTR)
            return errno;
    }
    return 0;
}

// The pieces of a buffer: slices of it, so the writer can hand each to the disk as it goes.
ByteSource SlicesOf(const char* data, size_t size) {
    return [data, size, at = size_t(0)]() mutable {
        const size_t n = std::min(size - at, WritePiece);
        std::string_view piece(data + at, n);
        at += n;
        return piece;
    };
}

// Everything the source gives, in one buffer (for the in-place rewrite, which needs the new
// contents whole to reserve their size and check them).
std::string Gather(const ByteSource& source) {
    std::string all;
    for (std::string_view piece = source(); !piece.empty(); piece = source())
        all.append(piece);
    return all;
}

// Writes the source's pieces from offset 0 of a fresh file. Each piece is written on a helper
// thread while the next is made, and the disk is asked to start writing each piece at once,
// so the final fsync has little left to wait for.
int WritePieces(int fd, const ByteSource& source) {
    std::string_view piece = source();
    if (piece.empty())
        return WriteAll(fd, nullptr, 0);
    size_t offset = 0;
    while (!piece.empty()) {
        std::future<int> writing = std::async(std::launch::async, [fd, piece, offset] {
            int err = WriteAll(fd, piece.data(), piece.size());
            if (!err)
                ::sync_file_range(fd, off_t(offset), off_t(piece.size()), SYNC_FILE_RANGE_WRITE);
            return err;
        });
        offset += piece.size();
        // Made while the one before is written; a source that throws waits for the write.
        std::string_view next = source();
        if (int err = writing.get())
            return err;
        piece = next;
    }
    return 0;
}

// A device, pipe or socket is written into as it stands: a file renamed over it would
// replace the special file itself (for root even /dev/null). A pipe nobody reads is refused
// rather than waited on, and the write stays non-blocking under a deadline.
FileResult WriteIntoSpecialFile(const std::string& target, const ByteSource& source) {
    IgnoreBrokenPipes();
    const auto deadline = std::chrono::steady_clock::now() + SpecialFileWriteDeadline;
    Fd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid())
        return Failed(FileStep::Create, errno);
    for (std::string_view piece = source(); !piece.empty(); piece = source())
        if (int err = WriteAllBefore(fd.Get(), piece.data(), piece.size(), deadline))
            return Failed(FileStep::Write, err);
    if (fd.Close() != 0)
        return Failed(FileStep::Write, errno);
    return {};
}

FileResult WriteGatheredInPlace(const std::string& target, const std::string& bytes) {
    return WriteInPlace(target, bytes.data(), bytes.size());
}

} // namespace

int WriteCalls::MakeTemp(char* pattern) { return ::mkstemp(pattern); }
int WriteCalls::MakeCopy(char* pattern, int suffixLength) { return ::mkstemps(pattern, suffixLength); }
ssize_t WriteCalls::Write(int fd, const void* data, size_t size, Part) { return ::write(fd, data, size); }
int WriteCalls::Sync(int fd, Part) { return ::fsync(fd); }
int WriteCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int WriteCalls::Reserve(int fd, off_t length) { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length); }

WriteCalls& CurrentWriteCalls() { return installedCalls ? *installedCalls : systemCalls; }

void SetWriteCalls(WriteCalls* calls) { installedCalls = calls == &systemCalls ? nullptr : calls; }

std::string FullPath(const std::string& path) {
    if (path.empty() || path[0] == '/')
        return path;
    std::vector<char> cwd(PATH_MAX);
    if (!::getcwd(cwd.data(), cwd.size()))
        return path;
    std::string dir = cwd.data();
    std::string rest = path;
    while (rest.rfind("./", 0) == 0)
        rest.erase(0, 2);
    return dir == "/" ? "/" + rest : dir + "/" + rest;
}

int IoErrorCodeFor(int errnoValue, const std::string& path) {
    if (errnoValue == ENOENT) {
        struct stat st;
        std::string dir = DirName(path);
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return 3;
    }
    return IoErrorCodeFromErrno(errnoValue);
}

ssize_t ReadUpTo(int fd, char* data, size_t size) {
    size_t used = 0;
    while (used < size) {
        const ssize_t n = ::read(fd, data + used, size - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        used += size_t(n);
    }
    return ssize_t(used);
}

FileResult TryReadWholeFile(const std::string& path, std::string& bytes) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return Failed(FileStep::Open, errno);
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return Failed(FileStep::Open, errno);
    if (S_ISDIR(st.st_mode))
        return Failed(FileStep::Open, EISDIR);
    std::string result;
    // Regular files are read into a buffer sized once; other files (pipes, /proc) grow.
    size_t capacity = S_ISREG(st.st_mode) ? size_t(st.st_size) + 1 : 65536;
    result.resize(capacity);
    size_t used = 0;
    for (;;) {
        const ssize_t n = ReadUpTo(fd.Get(), result.data() + used, result.size() - used);
        if (n < 0)
            return Failed(FileStep::Read, errno);
        used += size_t(n);
        if (used < result.size())
            break; // the end came before the buffer was full
        result.resize(result.size() * 2);
    }
    result.resize(used);
    bytes.swap(result);
    return {};
}

FileResult TryReadRegularFile(const std::string& path, std::string& bytes, size_t maxBytes) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid())
        return Failed(FileStep::Open, errno);
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return Failed(FileStep::Open, errno);
    if (!S_ISREG(st.st_mode))
        return Failed(FileStep::Open, S_ISDIR(st.st_mode) ? EISDIR : ENOTREGULAR);
    std::string result(std::min<size_t>(maxBytes, size_t(st.st_size)), '\0');
    const ssize_t used = ReadUpTo(fd.Get(), result.data(), result.size());
    if (used < 0)
        return Failed(FileStep::Read, errno);
    result.resize(size_t(used)); // shorter when it shrank meanwhile
    bytes.swap(result);
    return {};
}

bool IsSpecialFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

FileResult TryWriteFileSafely(const std::string& path, const char* data, size_t size) {
    return TryWriteFileSafely(path, SlicesOf(data, size));
}

FileResult TryWriteFileSafely(const std::string& path, const ByteSource& source) {
    const std::string target = ResolveLinks(path);
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return Failed(FileStep::Create, EISDIR);
    if (exists && !S_ISREG(st.st_mode))
        return WriteIntoSpecialFile(target, source);
    // A read-only file stays unwritten, as the platform refuses to replace it.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return Failed(FileStep::Create, errno);

    RemoveStaleTemps(target);
    std::string temp = TempPrefix(target) + "XXXXXX";
    int tempFd = CurrentWriteCalls().MakeTemp(temp.data());
    if (tempFd < 0) {
        int err = errno;
        if (exists && (err == EACCES || err == EPERM || err == EROFS))
            return err == EROFS ? Failed(FileStep::Create, err) : WriteGatheredInPlace(target, Gather(source));
        return Failed(FileStep::Create, err);
    }
    Fd fd(tempFd);
    auto fail = [&](FileStep step, int err) {
        fd.Close();
        ::unlink(temp.c_str());
        return Failed(step, err);
    };
    ::fcntl(fd.Get(), F_SETFD, FD_CLOEXEC);
    // Held until the rename: tells another instance's stale-file sweep that this one lives.
    ::flock(fd.Get(), LOCK_EX);
    struct stat own {};
    if (::fstat(fd.Get(), &own) == 0 && own.st_nlink == 0) {
        // Swept away between mkstemp and flock by another instance's save: the name is gone,
        // so a rename of it would fail; start again under a new one.
        fd.Close();
        return TryWriteFileSafely(path, source);
    }

    // mkstemp makes the file private: a new file gets the usual mode, a replacement all that
    // the old file had. Where that cannot be (another's file, a group the saver is not in),
    // the file is rewritten in place, which keeps it as it is.
    if (!exists) {
        if (::fchmod(fd.Get(), 0666 & ~CurrentUmask()) != 0)
            return fail(FileStep::Create, errno);
    } else if (!TakeMetadata(fd.Get(), target, st)) {
        fd.Close();
        ::unlink(temp.c_str());
        return WriteGatheredInPlace(target, Gather(source));
    }

    int written = 0;
    try {
        written = WritePieces(fd.Get(), source);
    } catch (...) {
        // The source could not make a piece (out of memory): no half-written file is left.
        fail(FileStep::Write, 0);
        throw;
    }
    if (written != 0)
        return fail(FileStep::Write, written);
    if (CurrentWriteCalls().Sync(fd.Get(), WriteCalls::NewContents) != 0)
        return fail(FileStep::Write, errno);
    // The descriptor, and with it the lock, stays open over the rename: a sweep by another
    // instance meanwhile would take the finished file away.
    const int renamed = CurrentWriteCalls().Rename(temp.c_str(), target.c_str());
    if (renamed != 0) {
        const int err = errno;
        // A shared folder with the sticky bit lets anyone add files but replace only their
        // own; a file of someone else's that we may write is then rewritten in place.
        if (exists && (err == EPERM || err == EACCES)) {
            // The source is spent: the complete temporary file holds the new contents.
            std::string bytes;
            const FileResult read = TryReadWholeFile(temp, bytes);
            fd.Close();
            ::unlink(temp.c_str());
            if (!read)
                return Failed(FileStep::Write, read.Errno);
            return WriteGatheredInPlace(target, bytes);
        }
        return fail(FileStep::Create, err);
    }
    FileResult done;
    done.Written = IdentityOf(fd.Get()); // after the rename, which sets the change time
    // Written and synced already: a failure to close loses nothing.
    fd.Close();
    // Make the rename itself durable; a failure here leaves a complete file either way.
    Fd dir(::open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid())
        ::fsync(dir.Get());
    return done;
}

std::string ReadWholeFile(const std::string& path) {
    std::string bytes;
    FileResult r = TryReadWholeFile(path, bytes);
    if (r.FailedAt == FileStep::Open)
        throw EFOpenError(FullPath(path), SystemErrorText(r.Errno));
    if (!r)
        throw EReadError();
    return bytes;
}

FileIdentity WriteFileSafely(const std::string& path, const char* data, size_t size) {
    return WriteFileSafely(path, SlicesOf(data, size));
}

FileIdentity WriteFileSafely(const std::string& path, const ByteSource& source) {
    FileResult r = TryWriteFileSafely(path, source);
    if (r.FailedAt == FileStep::Create)
        throw EFCreateError(FullPath(path), SystemErrorText(r.Errno));
    if (!r.KeptCopy.empty())
        throw EWriteError("The old contents of \"" + FullPath(path) + "\" are kept in \"" + r.KeptCopy + "\"");
    if (!r)
        throw EWriteError();
    return r.Written;
}

} // namespace dz
