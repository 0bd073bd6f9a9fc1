/*
 * Opens a path for reading and gives back an object that owns a descriptor readable by offset. A
 * regular file keeps its own descriptor, while a pipe, socket or device is drained into a memory
 * file that takes its place, so ReadAll works the same on either. The draining goes through
 * RunSlowRead, which hands the work to the installed runner or, without one, does it on the
 * calling thread. Failures are left in the returned object as a step and an errno; cancelling
 * arrives as an exception.
 */
#include "platform/files/DocumentFile.h"

#include "platform/base/Errors.h"
#include "platform/files/FileIOPaths.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dz {

namespace {

// A local static is built at the first call, so a runner can be installed even while other globals
// are still being constructed.
SlowReadRunner& InstalledRunner() {
    static SlowReadRunner runner;
    return runner;
}

// How long one wait for a pipe's next bytes lasts before Cancel is looked at again.
constexpr int PollSliceMs = 100;
constexpr size_t CopyChunk = size_t(1) << 20;

// Returns 0 or the errno. A write may take less than asked: if 4 of 10 bytes go out, the next
// round offers the 6 from data + 4.
int WriteAllTo(int fd, const char* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += size_t(put);
    }
    return 0;
}

} // namespace

// The member initializers run first, so Fd is -1 when the assignment looks at it and nothing gets
// closed.
OpenedDocument::OpenedDocument(OpenedDocument&& other) noexcept { *this = std::move(other); }

OpenedDocument& OpenedDocument::operator=(OpenedDocument&& other) noexcept {
    if (this != &other) {
        if (Fd >= 0)
            ::close(Fd);
        FailedAt = other.FailedAt;
        Errno = other.Errno;
        TooLarge = other.TooLarge;
        // The source is left with -1, so its destructor does not close the descriptor that now
        // belongs here.
        Fd = std::exchange(other.Fd, -1);
        Size = other.Size;
        Identity = other.Identity;
    }
    return *this;
}

OpenedDocument::~OpenedDocument() {
    if (Fd >= 0)
        ::close(Fd);
}

// Reads at most Size bytes, the length noted at opening, so growth since then is not seen. pread
// leaves the file offset alone, so this can be repeated; bytes changes only on success.
FileResult OpenedDocument::ReadAll(std::string& bytes) const {
    std::string result(Size, '\0');
    size_t done = 0;
    while (done < result.size()) {
        const ssize_t n = ::pread(Fd, result.data() + done, result.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileResult{FileStep::Read, errno, {}};
        if (n == 0)
            break; // shrunk meanwhile
        done += size_t(n);
    }
    result.resize(done);
    bytes.swap(result);
    return {};
}

OpenedDocument OpenDocumentFile(const std::string& nativePath, const ReadBound& bound) {
    OpenedDocument opened;
    // Non-blocking, so opening a named pipe does not wait for a writer to come along.
    opened.Fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (opened.Fd < 0 || ::fstat(opened.Fd, &st) != 0) {
        opened.FailedAt = FileStep::Open;
        opened.Errno = errno;
        return opened;
    }
    if (S_ISDIR(st.st_mode)) {
        opened.FailedAt = FileStep::Open;
        opened.Errno = EISDIR;
        return opened;
    }
    if (S_ISREG(st.st_mode)) {
        ::fcntl(opened.Fd, F_SETFL, ::fcntl(opened.Fd, F_GETFL) & ~O_NONBLOCK);
        opened.Size = size_t(st.st_size);
        opened.Identity = IdentityOf(opened.Fd);
        return opened;
    }
    // A pipe, a socket or a device: copied, off the window's thread, into memory that can be
    // read again.
    const int memory = ::memfd_create("dadodez-load", MFD_CLOEXEC);
    if (memory < 0) {
        opened.FailedAt = FileStep::Read;
        opened.Errno = errno;
        return opened;
    }
    // From here opened owns the memory file, and source must be closed by hand on the normal path
    // and on a throw alike.
    const int source = opened.Fd;
    opened.Fd = memory;
    size_t size = 0, counted = 0;
    int failed = 0;
    bool tooLarge = false;
    try {
        // The work captures this function's locals by reference, so a runner must not return
        // before the work has ended.
        RunSlowRead(
            [&](const std::atomic<bool>& cancelled) {
                std::vector<char> buffer(CopyChunk);
                for (;;) {
                    if (cancelled.load())
                        throw EAbort();
                    const ssize_t got = ::read(source, buffer.data(), buffer.size());
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                        // Nothing to read yet, but a writer exists: wait one slice, then loop back
                        // to the cancel check.
                        pollfd p{source, POLLIN, 0};
                        if (::poll(&p, 1, PollSliceMs) < 0 && errno != EINTR) {
                            failed = errno;
                            return;
                        }
                        continue;
                    }
                    if (got < 0) {
                        failed = errno;
                        return;
                    }
                    if (got == 0)
                        return;
                    if ((failed = WriteAllTo(memory, buffer.data(), size_t(got))) != 0)
                        return;
                    size += size_t(got);
                    counted += bound.Count ? bound.Count(buffer.data(), size_t(got)) : size_t(got);
                    // Tested after the chunk is stored, so the copy can pass MaxBytes by up to one
                    // CopyChunk (1048576 bytes).
                    if (counted > bound.Limit || size > bound.MaxBytes) {
                        tooLarge = true;
                        return;
                    }
                }
            },
            PathForDisplay(PathFromNative(nativePath)));
    } catch (...) {
        ::close(source);
        throw;
    }
    ::close(source);
    opened.Size = size;
    opened.TooLarge = tooLarge;
    if (failed) {
        opened.FailedAt = FileStep::Read;
        opened.Errno = failed;
    }
    return opened;
}

void RunSlowRead(const SlowWork& work, const QString& label) {
    const SlowReadRunner& runner = InstalledRunner();
    if (runner) {
        runner(work, label);
        return;
    }
    const std::atomic<bool> never{false};
    work(never);
}

void SetSlowReadRunner(SlowReadRunner runner) { InstalledRunner() = std::move(runner); }

} // namespace dz
