// Rewriting a file in place, as safely as a rename: the space is reserved before a byte of
// the file changes, and the old contents and the new ones both lie on disk in the cache
// folder, with a description of the save, before the file is touched. A save that fails
// midway is undone from the old copy. One that is killed (or loses power) is finished at the
// next start from the new copy, or undone from the old one where it cannot be finished
// (recovery/InterruptedSaves.h), so the file is always found whole, old or new.

#include "platform/files/FileIO.h"
#include "platform/files/FileIOInternal.h"
#include "platform/files/KeptCopies.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dz {

namespace fileio {

namespace {

int SyncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.Valid() && ::fsync(dir.Get()) == 0 ? 0 : errno;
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
        std::string folder;
        if (const int err = PrepareKeptCopiesFolder(folder))
            return err;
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

} // namespace dz
