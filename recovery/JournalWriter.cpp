#include "recovery/JournalWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace dz::recovery {

namespace {

int64_t MtimeNs(const struct stat& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += size_t(n);
    }
    return 0;
}

int SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

// Copies the file at source into a new file target (0600, synced). Returns 0, or the errno
// of the failure; *readFailed tells whether the source (not the recovery folder) failed.
int CopyFile(const std::string& source, const std::string& target, struct stat& before,
             struct stat& after, bool* readFailed) {
    *readFailed = true;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    if (::fstat(in, &before) != 0 || !S_ISREG(before.st_mode)) {
        const int e = errno ? errno : EINVAL;
        ::close(in);
        return e;
    }
    *readFailed = false;
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    int rc = 0;
    bool plain = false; // copy_file_range refused: read and write instead
    std::string buffer;
    for (;;) {
        ssize_t n;
        if (!plain) {
            n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 24, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                plain = true;
                continue;
            }
        } else {
            buffer.resize(1 << 20);
            n = ::read(in, buffer.data(), buffer.size());
            if (n > 0) {
                buffer.resize(size_t(n));
                if ((rc = WriteAll(out, buffer)) != 0)
                    break;
            } else if (n < 0) {
                *readFailed = true;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            rc = errno;
            break;
        }
        if (n == 0)
            break;
    }
    if (rc == 0 && ::fsync(out) != 0)
        rc = errno;
    ::fstat(in, &after);
    ::close(in);
    if (::close(out) != 0 && rc == 0)
        rc = errno;
    if (rc != 0)
        ::unlink(target.c_str());
    return rc;
}

} // namespace

JournalWriter::JournalWriter(std::string folder, FailureHandler onFailure)
    : folder_(std::move(folder)), onFailure_(std::move(onFailure)), thread_([this] { Run(); }) {}

JournalWriter::~JournalWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    for (auto& [name, fd] : open_)
        ::close(fd);
}

void JournalWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            if (stopping_)
                return;
            continue;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

void JournalWriter::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

bool JournalWriter::Failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

void JournalWriter::Fail(const std::string& what, int error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_)
            return;
        failed_ = true;
    }
    if (onFailure_)
        onFailure_(what, error);
}

void JournalWriter::QueueWrite(const std::string& name, std::function<int()> write) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_)
        return;
    jobs_.push_back([this, name, write = std::move(write)] {
        if (Failed())
            return;
        if (const int e = write())
            Fail(PathOf(name + ".journal"), e);
    });
    wake_.notify_one();
}

void JournalWriter::Start(StartJob job) {
    const std::string name = job.Name;
    QueueWrite(name, [this, job = std::move(job)]() mutable { return DoStart(job); });
}

void JournalWriter::Append(const std::string& name, std::string bytes) {
    QueueWrite(name, [this, name, bytes = std::move(bytes)] { return DoAppend(name, bytes); });
}

void JournalWriter::Rewrite(const std::string& name, std::string bytes) {
    QueueWrite(name, [this, name, bytes = std::move(bytes)] { return DoRewrite(name, bytes); });
}

void JournalWriter::Remove(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Removing goes on after a failure: a record that cannot be kept up to date must not be
    // offered later as if it were.
    jobs_.push_back([this, name] { DoRemove(name); });
    wake_.notify_one();
}

int JournalWriter::DoStart(StartJob& job) {
    JournalHeader& h = job.Header;
    if (!job.Source.empty()) {
        const std::string base = PathOf(job.Name + ".base");
        h.BaseName = job.Name + ".base";
        struct stat st {};
        if (job.MoveSource) {
            if (::rename(job.Source.c_str(), base.c_str()) != 0)
                return errno;
        } else if (::linkat(AT_FDCWD, job.Source.c_str(), AT_FDCWD, base.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            // The link shares the file's contents; our own saves replace files by renaming,
            // so it keeps the text as loaded. A change made in place shows in its identity.
            if (::stat(base.c_str(), &st) != 0)
                return errno;
            if (st.st_size != h.FileSize || MtimeNs(st) != h.FileMtimeNs)
                h.BaseSize = -1; // changed since it was loaded: the edits have nothing to apply to
        } else {
            // Another file system, or links not allowed: a one-time copy.
            struct stat before {}, after {};
            bool readFailed = false;
            const std::string temp = base + ".part";
            if (const int e = CopyFile(job.Source, temp, before, after, &readFailed)) {
                if (!readFailed)
                    return e;
                h.BaseSize = -1; // the file is gone or unreadable
                h.BaseName.clear();
            } else {
                if (before.st_size != h.FileSize || MtimeNs(before) != h.FileMtimeNs ||
                    after.st_size != before.st_size || MtimeNs(after) != MtimeNs(before))
                    h.BaseSize = -1;
                if (::rename(temp.c_str(), base.c_str()) != 0)
                    return errno;
            }
        }
        if (h.BaseSize != -1) {
            if (::stat(base.c_str(), &st) != 0)
                return errno;
            h.BaseSize = st.st_size;
            h.BaseMtimeNs = MtimeNs(st);
        }
    }
    const std::string path = PathOf(job.Name + ".journal");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    open_[job.Name] = fd;
    if (const int e = WriteAll(fd, EncodeHeader(h) + job.Body))
        return e;
    if (::fsync(fd) != 0)
        return errno;
    if (const int e = SyncFolder(folder_))
        return e;
    if (!job.RemoveAfter.empty())
        ::unlink(PathOf(job.RemoveAfter + ".journal").c_str());
    return 0;
}

int JournalWriter::DoAppend(const std::string& name, const std::string& bytes) {
    auto it = open_.find(name);
    if (it == open_.end())
        return 0; // removed meanwhile
    if (const int e = WriteAll(it->second, bytes))
        return e;
    return ::fdatasync(it->second) == 0 ? 0 : errno;
}

int JournalWriter::DoRewrite(const std::string& name, const std::string& bytes) {
    Close(name);
    const std::string path = PathOf(name + ".journal");
    const std::string temp = path + ".part";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int rc = WriteAll(fd, bytes);
    if (rc == 0 && ::fsync(fd) != 0)
        rc = errno;
    if (::close(fd) != 0 && rc == 0)
        rc = errno;
    if (rc == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        rc = errno;
    if (rc != 0) {
        ::unlink(temp.c_str());
        return rc;
    }
    return SyncFolder(folder_);
}

void JournalWriter::DoRemove(const std::string& name) {
    Close(name);
    ::unlink(PathOf(name + ".journal").c_str());
    ::unlink(PathOf(name + ".base").c_str());
    ::unlink(PathOf(name + ".base.part").c_str());
    ::unlink(PathOf(name + ".journal.part").c_str());
}

void JournalWriter::Close(const std::string& name) {
    auto it = open_.find(name);
    if (it != open_.end()) {
        ::close(it->second);
        open_.erase(it);
    }
}

} // namespace dz::recovery
