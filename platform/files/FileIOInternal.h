#pragma once
// Pieces the file layer's sources share: descriptor ownership, the write-fault seam's
// hooks and the plain write loop. For platform/files and the settling of interrupted saves
// (recovery/InterruptedSaves.cpp) only.

#include "platform/files/FileIO.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dz::fileio {

// Closes the descriptor on every path out, so no failure leaves a handle open.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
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

// Writes everything from the descriptor's current offset, or returns the errno that stopped
// it; part says which part of the save the bytes belong to.
int WriteAll(int fd, const char* data, size_t size, WriteCalls::Part part = WriteCalls::NewContents);

std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);

FileResult Failed(FileStep step, int err, std::string keptCopy = {});

// Gives a fresh file of ours the owner, group, mode, access control list and extended
// attributes of the file at target (st its status). False when the owner, the group or the
// list cannot be given: the file would become the saver's or open wider, so the save must
// rewrite the file in place instead.
bool TakeMetadata(int fd, const std::string& target, const struct stat& st);

// Rewrites a regular file in place, for a folder where no file may be created or renamed:
// the new size is reserved first, and the old contents are kept in the cache folder until
// the new ones are complete and on disk.
FileResult WriteInPlace(const std::string& target, const char* data, size_t size);

} // namespace dz::fileio
