#pragma once
// Which file a document was read from or last written to, as the file system tells it apart:
// its device and inode, its size, its modification time and its change time. A save compares it
// with what stands under the name now, so a file another program rewrote, replaced or removed
// meanwhile is not written over unasked. The change time is there for a rewrite that puts the
// old modification time back (touch -r, rsync -t) at the same size: only the system sets it.

#include <cstdint>
#include <string>

namespace dz {

struct FileIdentity {
    bool Known = false; // false: no regular file (an untitled document, a pipe, a device)
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
    int64_t ChangedSeconds = 0;
    int64_t ChangedNanoseconds = 0;

    bool operator==(const FileIdentity& other) const {
        return Known == other.Known && Device == other.Device && Inode == other.Inode && Size == other.Size &&
               ModifiedSeconds == other.ModifiedSeconds && ModifiedNanoseconds == other.ModifiedNanoseconds &&
               ChangedSeconds == other.ChangedSeconds && ChangedNanoseconds == other.ChangedNanoseconds;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of an open file; not Known unless it is a regular file.
FileIdentity IdentityOf(int fd);

// The identity of what the path names now (through symbolic links); not Known when nothing
// stands there or it is not a regular file.
FileIdentity CurrentIdentity(const std::string& nativePath);

// True when a file was known and what stands at the path is no longer that file as it was:
// rewritten, replaced, or removed. False when nothing was known.
bool ChangedSince(const FileIdentity& known, const std::string& nativePath);

} // namespace dz
