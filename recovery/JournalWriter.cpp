/*
 * Does the disk work of recovery journals on one background thread. The public calls queue
 * closures under mutex_, and Run takes them first in, first out and executes them unlocked, so the
 * maps of open journals and finished bases are used by one thread at a time and need no lock.
 * Order matters for a record: its base job must be queued before its start job, which looks up how
 * the copy went. The first write error stops later writes for every record, while removals still
 * run.
 */
#include "recovery/JournalWriter.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace dz::recovery {

namespace {

// Whole nanoseconds, so times compare exactly: 2 s and 5 ns give 2000000005. DocumentJournal
// computes its MtimeNs the same way, and the two values are compared in SameIdentity.
int64_t MtimeNs(const struct stat& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// write may take only part of the bytes. If 4 of 10 are taken, done becomes 4 and the next call
// offers the remaining 6. Empty input succeeds without a call.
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

// Syncing a file does not make its directory entry durable; a newly created or renamed name needs
// the folder itself synced.
int SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is read before close, which could overwrite it.
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

// Copies the open file in into a new file target (0600, synced): a reflink where the file
// system shares blocks, else copy_file_range, else read and write. Returns 0, or the errno of
// the failure; *readFailed tells whether the source (not the recovery folder) failed.
int CopyOpenFile(int in, const std::string& target, bool* readFailed) {
    *readFailed = false;
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return errno;
    int rc = 0;
    // A successful clone shares the whole content at once, so the copying loop is skipped and only
    // the sync and close remain.
    if (::ioctl(out, FICLONE, in) != 0) {
        bool plain = false; // copy_file_range refused: read and write instead
        std::string buffer;
        off_t at = 0;
        for (;;) {
            ssize_t n;
            if (!plain) {
                // The call advances from, not the source's own offset, while out is written at its
                // own offset. Both therefore stand at the same place if the loop changes to pread
                // part-way, and copying goes on from at without a gap.
                off_t from = at;
                n = ::copy_file_range(in, &from, out, nullptr, 1 << 24, 0);
                if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                    plain = true;
                    continue;
                }
            } else {
                buffer.resize(1 << 20);
                n = ::pread(in, buffer.data(), buffer.size(), at);
                if (n > 0) {
                    buffer.resize(size_t(n));
                    // readFailed stays false here, which tells DoMakeBase that the recovery folder
                    // failed and not the source.
                    if ((rc = WriteAll(out, buffer)) != 0)
                        break;
                } else if (n < 0) {
                    *readFailed = errno != EINTR;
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
            at += n;
        }
    }
    if (rc == 0 && ::fsync(out) != 0)
        rc = errno;
    if (::close(out) != 0 && rc == 0)
        rc = errno;
    // A failed copy leaves no partial target behind.
    if (rc != 0)
        ::unlink(target.c_str());
    return rc;
}

bool SameIdentity(const struct stat& st, int64_t sizeBytes, int64_t mtimeNs) {
    return st.st_size == sizeBytes && MtimeNs(st) == mtimeNs;
}

} // namespace

// Members are initialised in the order the class declares them, and the thread may enter Run at
// once, so whatever Run uses must be declared before thread_.
JournalWriter::JournalWriter(std::string folder, FailureHandler onFailure)
    : folder_(std::move(folder)), onFailure_(std::move(onFailure)), thread_([this] { Run(); }) {}

// Jobs already queued still run, because Run returns only once the queue is empty. After the join
// no other thread uses open_, so its descriptors can be closed without the lock.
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
        // Set under the same lock that took the job out, so Wait cannot see an empty queue and
        // miss the job in hand.
        busy_ = true;
        // Jobs call Failed and Fail, which lock mutex_ themselves; holding it here would deadlock.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

// Must not be called from a job or the failure handler: busy_ stays true until that job returns.
// Returning says the queue has drained, not that the writes succeeded.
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
    // Called without the lock, on the writer thread, and at most once, since later failures return
    // above.
    if (onFailure_)
        onFailure_(what, error);
}

// failed_ is tested twice: here to refuse new work, and again when the job runs, for jobs queued
// before the failure. If a start fails with its append already waiting, that append is skipped.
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

void JournalWriter::MakeBase(const std::string& name, int fd, int64_t sizeBytes, int64_t mtimeNs) {
    // Closed once the job has run, or when it is dropped after a failure.
    std::shared_ptr<void> owned(nullptr, [fd](void*) { ::close(fd); });
    // Takes over fd, so the caller must not close it. The deleter runs even though the pointer is
    // null, and if QueueWrite refuses the job, destroying the closure closes fd.
    QueueWrite(name, [this, name, fd, sizeBytes, mtimeNs, owned] { return DoMakeBase(name, fd, sizeBytes, mtimeNs); });
}

void JournalWriter::Start(StartJob job) {
    const std::string name = job.Name;
    // The lambda is mutable because DoStart fills in the header of the job it holds.
    QueueWrite(name, [this, job = std::move(job)]() mutable { return DoStart(job); });
}

void JournalWriter::Append(const std::string& name, std::string bytes) {
    QueueWrite(name, [this, name, bytes = std::move(bytes)] { return DoAppend(name, bytes); });
}

// The bytes must be the complete journal, header included, since they replace the file.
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

// A source that changed or could not be read is not a write failure: the result is 0 and bases_
// holds false, so journalling goes on. The copy is built under a .part name and renamed only after
// the second identity check, so a .base file is never half written.
int JournalWriter::DoMakeBase(const std::string& name, int fd, int64_t sizeBytes, int64_t mtimeNs) {
    const std::string base = PathOf(name + ".base");
    const std::string temp = base + ".part";
    struct stat before {}, after {};
    bool readFailed = false;
    bool same = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode) && SameIdentity(before, sizeBytes, mtimeNs);
    if (same) {
        if (const int e = CopyOpenFile(fd, temp, &readFailed)) {
            if (!readFailed)
                return e; // the recovery folder failed
            same = false;
        }
    }
    // Changed while it was copied: the copy may be neither the old text nor the new one.
    same = same && ::fstat(fd, &after) == 0 && SameIdentity(after, sizeBytes, mtimeNs);
    if (same && ::rename(temp.c_str(), base.c_str()) != 0)
        return errno;
    if (!same)
        ::unlink(temp.c_str());
    bases_[name] = same;
    return 0;
}

int JournalWriter::DoStart(StartJob& job) {
    JournalHeader& h = job.Header;
    const std::string base = PathOf(job.Name + ".base");
    h.BaseName.clear();
    if (!job.LinkBase.empty()) {
        // An earlier record's base: linked, so that it stays under its old name until this
        // record is on disk.
        h.BaseName = job.Name + ".base";
        // An existing link is accepted, as the base is then already under the new name.
        if (::link(job.LinkBase.c_str(), base.c_str()) != 0 && errno != EEXIST)
            return errno;
    }
    if (const auto made = bases_.find(job.Name); made != bases_.end()) {
        h.BaseName = job.Name + ".base";
        if (!made->second)
            h.BaseSize = -1; // the file changed before it was copied: nothing to apply the edits to
    }
    // Size and time are those of the copy, not of the user's file. A size of -1, set above or
    // carried in with the header, is kept as the mark that no base can be used.
    if (!h.BaseName.empty() && h.BaseSize != -1) {
        struct stat st {};
        if (::stat(base.c_str(), &st) != 0)
            return errno;
        h.BaseSize = st.st_size;
        h.BaseMtimeNs = MtimeNs(st);
    }
    const std::string path = PathOf(job.Name + ".journal");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    // Stored before the first write, so DoRemove or the destructor closes it even if a step below
    // fails.
    open_[job.Name] = fd;
    if (const int e = WriteAll(fd, EncodeHeader(h) + job.Body))
        return e;
    if (::fsync(fd) != 0)
        return errno;
    if (const int e = SyncFolder(folder_))
        return e;
    // The old record goes only after the new journal and its folder entry are synced, so a crash
    // in between leaves at least one of them. Unlinking the old base drops just that name; the
    // linked file lives on under the new one.
    if (!job.RemoveAfter.empty()) {
        ::unlink(PathOf(job.RemoveAfter + ".journal").c_str());
        ::unlink(PathOf(job.RemoveAfter + ".base").c_str());
    }
    return 0;
}

int JournalWriter::DoAppend(const std::string& name, const std::string& bytes) {
    auto it = open_.find(name);
    if (it == open_.end())
        return 0; // removed meanwhile
    if (const int e = WriteAll(it->second, bytes))
        return e;
    // fdatasync also flushes the grown file size, which is needed to read the appended bytes back.
    return ::fdatasync(it->second) == 0 ? 0 : errno;
}

int JournalWriter::DoRewrite(const std::string& name, const std::string& bytes) {
    // The open descriptor refers to the file about to be replaced, so it is given up before the
    // rename.
    Close(name);
    const std::string path = PathOf(name + ".journal");
    const std::string temp = path + ".part";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int rc = WriteAll(fd, bytes);
    if (rc == 0 && ::fsync(fd) != 0)
        rc = errno;
    if (::close(fd) != 0 && rc == 0)
        rc = errno;
    // Renamed only after the new bytes are synced, so the journal's name leads to the old contents
    // or the whole new ones.
    if (rc == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        rc = errno;
    if (rc != 0) {
        ::unlink(temp.c_str());
        return rc;
    }
    return SyncFolder(folder_);
}

// Queued behind the record's earlier jobs, so none of them can recreate the files afterwards.
// Names that do not exist are ignored, which lets this run at any stage of a record.
void JournalWriter::DoRemove(const std::string& name) {
    Close(name);
    bases_.erase(name);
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
