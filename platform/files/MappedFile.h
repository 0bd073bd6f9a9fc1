#pragma once
// A regular file's bytes, read straight from the file through a private read-only mapping, and
// guarded against other programs: the mapping is only made under a read lease, so the system
// tells this process before anyone opens the file for writing or truncates it (that other
// program waits meanwhile). A watcher thread then copies the bytes, piece by piece, into
// anonymous memory put in the mapping's place (same addresses, same bytes) and only then gives
// the lease back. So the bytes never change and reading them never faults, whatever happens
// to the file afterwards, and the window's thread takes no part in it:
// - each mapping's lease reports through a queued real-time signal, and every wake-up of the
//   watcher looks at every mapping's lease, so no notice can be lost (nor one lost strand a
//   mapping);
// - a piece is copied into memory set aside beforehand and moved into place, and the memory
//   the file's pages held makes room for the next piece, so a copy needs no more address space
//   than one piece, whatever the file's size;
// - the copy holds no lock the window's thread waits on: Unload, met during a copy, does
//   nothing, and the destructor leaves the mapping to the watcher when it is still copying.
//
// Where no lease can be had (a file system that is not a local disk, a file of another user, a
// file someone has open for writing), Map gives nothing and the caller reads the file instead.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dz {

class MappedFile {
public:
    // Maps the regular file open for reading on fd (the descriptor stays the caller's), when it
    // still has size bytes once the lease is held.
    static std::shared_ptr<const MappedFile> Map(int fd, size_t size);
    ~MappedFile();
    // Lets the pages of [from, from + size) go back to the page cache (they are read from the
    // file again when next used); nothing once the bytes are being copied or were copied.
    void Unload(const uint8_t* from, size_t size) const;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    // False once another program asked for the file: from then on the file may differ from
    // these bytes (which stay as they were).
    bool Intact() const;
    // Whether the bytes were copied because another program asked for the file.
    bool Copied() const;
    // Whether the copy could not be made (no memory even for a piece, or the file was cut short
    // before the copy could read it): the bytes not copied read as zeros instead of faulting.
    bool Lost() const;

    struct Guard;

private:
    MappedFile() = default;
    std::shared_ptr<Guard> guard_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

namespace detail {
// Whether the file system holding fd is a local disk one, where leases hold and are broken only
// by this machine's programs.
bool OnLocalDisk(int fd);
// Makes the next count pieces of a copy fail to get their memory (tests).
void FailCopyPieces(int count);
} // namespace detail

} // namespace dz
