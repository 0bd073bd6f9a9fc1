#include "platform/FileIO.h"

#include "platform/Errors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dz {

namespace {

struct Fault {
    bool Active = false;
    ScopedWriteFault::Step Step = ScopedWriteFault::Write;
    int Errno = 0;
    size_t AfterBytes = 0;
};
Fault fault;

bool FaultAt(ScopedWriteFault::Step step) { return fault.Active && fault.Step == step; }

// Closes the descriptor on every path out, so no failure leaves a handle open.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Close() {
        int rc = 0;
        if (fd_ >= 0)
            rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

std::string DirName(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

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

// Writes everything, or reports the errno of the step that stopped short.
int WriteAll(int fd, const char* data, size_t size) {
    size_t written = 0;
    while (written < size) {
        size_t chunk = size - written;
        if (chunk > (size_t(1) << 30))
            chunk = size_t(1) << 30;
        if (FaultAt(ScopedWriteFault::Write)) {
            if (written >= fault.AfterBytes)
                return fault.Errno;
            if (written + chunk > fault.AfterBytes)
                chunk = fault.AfterBytes - written;
        }
        ssize_t n = ::write(fd, data + written, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        written += size_t(n);
    }
    if (FaultAt(ScopedWriteFault::Write) && written >= fault.AfterBytes)
        return fault.Errno;
    return 0;
}

mode_t CurrentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

FileResult Failed(FileStep step, int err) { return FileResult{step, err}; }

FileResult WriteInPlace(const std::string& target, const char* data, size_t size) {
    // No temporary file is possible here; truncating only after the new bytes are in keeps
    // the file from ever standing empty.
    Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.Valid())
        return Failed(FileStep::Create, errno);
    if (int err = WriteAll(fd.Get(), data, size))
        return Failed(FileStep::Write, err);
    if (::ftruncate(fd.Get(), off_t(size)) != 0 || ::fsync(fd.Get()) != 0)
        return Failed(FileStep::Write, errno);
    if (fd.Close() != 0)
        return Failed(FileStep::Write, errno);
    return {};
}

// A device, pipe or socket is written into as it stands: a file renamed over it would
// replace the special file itself (for root even /dev/null). A pipe nobody reads is refused
// rather than waited on.
FileResult WriteIntoSpecialFile(const std::string& target, const char* data, size_t size) {
    Fd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid())
        return Failed(FileStep::Create, errno);
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    if (int err = WriteAll(fd.Get(), data, size))
        return Failed(FileStep::Write, err);
    if (fd.Close() != 0)
        return Failed(FileStep::Write, errno);
    return {};
}

} // namespace

ScopedWriteFault::ScopedWriteFault(Step step, int errnoValue, size_t afterBytes) {
    fault = Fault{true, step, errnoValue, afterBytes};
}

ScopedWriteFault::~ScopedWriteFault() { fault = Fault{}; }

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
        if (used == result.size())
            result.resize(result.size() * 2);
        ssize_t n = ::read(fd.Get(), result.data() + used, result.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Failed(FileStep::Read, errno);
        }
        if (n == 0)
            break;
        used += size_t(n);
    }
    result.resize(used);
    bytes.swap(result);
    return {};
}

FileResult TryWriteFileSafely(const std::string& path, const char* data, size_t size) {
    const std::string target = ResolveLinks(path);
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return Failed(FileStep::Create, EISDIR);
    if (exists && !S_ISREG(st.st_mode))
        return WriteIntoSpecialFile(target, data, size);
    // A read-only file stays unwritten, as the platform refuses to replace it.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return Failed(FileStep::Create, errno);

    std::string base = target.substr(target.find_last_of('/') + 1);
    // A hidden sibling named after the target; a short fixed stem keeps long names in bounds.
    std::string temp = DirName(target) + "/." + (base.size() > 200 ? std::string("dadodez") : base) + ".XXXXXX";
    int tempFd = FaultAt(ScopedWriteFault::Create) ? (errno = fault.Errno, -1) : ::mkstemp(temp.data());
    if (tempFd < 0) {
        int err = errno;
        if (exists && (err == EACCES || err == EPERM))
            return WriteInPlace(target, data, size);
        return Failed(FileStep::Create, err);
    }
    Fd fd(tempFd);
    auto fail = [&](FileStep step, int err) {
        fd.Close();
        ::unlink(temp.c_str());
        return Failed(step, err);
    };
    ::fcntl(fd.Get(), F_SETFD, FD_CLOEXEC);

    // mkstemp makes the file private; give it the target's mode, or a new file's usual one.
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
        (void)!::fchown(fd.Get(), st.st_uid, st.st_gid); // only root may; otherwise the saver owns it
    if (::fchmod(fd.Get(), mode) != 0)
        return fail(FileStep::Create, errno);

    if (int err = WriteAll(fd.Get(), data, size))
        return fail(FileStep::Write, err);
    if (FaultAt(ScopedWriteFault::Sync))
        return fail(FileStep::Write, fault.Errno);
    if (::fsync(fd.Get()) != 0)
        return fail(FileStep::Write, errno);
    if (fd.Close() != 0)
        return fail(FileStep::Write, errno);
    const int renamed = FaultAt(ScopedWriteFault::Rename) ? (errno = fault.Errno, -1)
                                                         : ::rename(temp.c_str(), target.c_str());
    if (renamed != 0) {
        const int err = errno;
        // A shared folder with the sticky bit lets anyone add files but replace only their
        // own; a file of someone else's that we may write is then rewritten in place.
        if (exists && (err == EPERM || err == EACCES)) {
            ::unlink(temp.c_str());
            return WriteInPlace(target, data, size);
        }
        return fail(FileStep::Create, err);
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    Fd dir(::open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid())
        ::fsync(dir.Get());
    return {};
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

void WriteFileSafely(const std::string& path, const char* data, size_t size) {
    FileResult r = TryWriteFileSafely(path, data, size);
    if (r.FailedAt == FileStep::Create)
        throw EFCreateError(FullPath(path), SystemErrorText(r.Errno));
    if (!r)
        throw EWriteError();
}

} // namespace dz
