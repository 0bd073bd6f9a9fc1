#pragma once
// A regular file's bytes, read straight from the file through a private read-only mapping, and
// guarded against other programs: the mapping is only made under a read lease, so the system
// tells this process before anyone opens the file for writing or truncates it (that other
// program waits meanwhile). A watcher thread then copies the bytes into anonymous memory,
// puts that memory in the mapping's place (same addresses, same bytes) and gives the lease
// back. So the bytes never change and reading them never faults, whatever happens to the file
// afterwards, and the window's thread takes no part in it.
//
// Where no lease can be had (a file system without leases, a file of another user, a file
// someone has open for writing), Map gives nothing and the caller reads the file instead.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dz {

class MappedFile {
public:
    // Maps the regular file open for reading on fd (the descriptor stays the caller's).
    static std::shared_ptr<const MappedFile> Map(int fd, size_t size);
    ~MappedFile();
    // Lets the pages of [from, from + size) go back to the page cache (they are read from the
    // file again when next used); nothing once the bytes were copied.
    void Unload(const uint8_t* from, size_t size) const;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    // Whether the pages were copied because another program asked for the file (tests).
    bool Copied() const;

private:
    MappedFile() = default;
    friend struct MappedFileRegistry;
    int fd_ = -1;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
    bool copied_ = false; // guarded by the registry's lock
};

} // namespace dz
