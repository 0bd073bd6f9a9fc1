#pragma once
// The record a save in place leaves in the cache folder before it touches the file: a copy of
// the old contents (".old", locked while the save runs), a copy of the new ones (".new") and
// their description (".info", written last). The save in place (FileIOInPlace.cpp) makes it;
// the next start settles what a killed save left (recovery/InterruptedSaves.h).

#include "platform/files/FileIO.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace dz::fileio {

// Version 1 descriptions (no new copy, no file identity) are still read: such a save can
// only be reported.
constexpr const char* InfoMagicV1 = "dadodez kept copy 1";
constexpr const char* InfoMagic = "dadodez kept copy 2";
constexpr const char* CopySuffix = ".old";
constexpr const char* NewSuffix = ".new";
constexpr const char* InfoSuffix = ".info";

// FNV-1a over the bytes: enough to tell the new contents from anything else at the next start.
struct Hash {
    uint64_t Value = 1469598103934665603ULL;
    void Add(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            Value ^= static_cast<unsigned char>(data[i]);
            Value *= 1099511628211ULL;
        }
    }
};

// The size and hash of a whole open file; false when it cannot be read.
bool HashFile(int fd, off_t& size, uint64_t& hash);

// Everything known about a save in place: written beside the copies before the file is
// touched.
struct CopyInfo {
    uint64_t OldSize = 0, OldHash = 0, NewSize = 0, NewHash = 0;
    bool HasNew = false; // version 2: the new contents are kept, and the file's identity
    uint64_t Device = 0, Inode = 0;
    uint64_t Born = 0; // the file's birth time in nanoseconds (0: unknown), as inodes are reused
    std::string Target;

    std::string Format() const {
        std::string text = std::string(InfoMagic) + "\n";
        for (uint64_t n : {OldSize, OldHash, NewSize, NewHash, Device, Inode, Born})
            text += std::to_string(n) + "\n";
        return text + Target;
    }
    // The target's bytes come last and may hold any byte, line breaks included.
    bool Parse(const std::string& text);
};

// When the open file came into being, in nanoseconds; 0 where the file system does not say.
uint64_t BirthOf(int fd);

// Copies length bytes from one descriptor to another, both from offset 0.
int CopyRange(int from, int to, off_t length, WriteCalls::Part part);

// Puts size bytes of a copy into the file, cuts it there and makes it durable.
int PutBack(int from, int target, off_t size, WriteCalls::Part part);

// Whether a copy in the cache folder holds exactly the contents described.
bool Holds(int fd, uint64_t size, uint64_t hash);

// Whether the file is what a save in place leaves when it is cut off: the first bytes of the
// new contents, then the rest of the old ones (the copies must have been checked whole).
// Anything else (another program changed the file since) is not to be written over.
bool IsCutOffWrite(int file, int oldCopy, int newCopy, uint64_t oldSize, uint64_t newSize);

// 0 when the folder is fit to hold copies of the user's files: a folder (not a link) that is
// ours and private, in a folder no one else can rename it out of; else an errno.
int CheckPrivateFolder(const std::string& folder);

} // namespace dz::fileio

namespace dz {

// The kept-copies folder (KeptCopiesFolder), made when missing and checked private; 0 or the
// errno that keeps it from being used (ENOENT: the user has no home folder to put it in).
int PrepareKeptCopiesFolder(std::string& folder);

} // namespace dz
