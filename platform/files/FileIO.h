#pragma once
// Whole-file reading and crash-safe writing with the platform's error messages.
//
// WriteFileSafely writes into a temporary file in the target's folder, flushes it to disk
// and renames it over the target only when complete, so a failed or interrupted save never
// damages the existing file. The target's owner, group, mode, access control list and
// extended attributes are kept, and a save never opens a file wider; a symbolic link is
// written through to its target; a file that is not writable is refused as the platform
// would. The file is rewritten in place instead when the folder forbids creating a file, or
// replacing this one (a sticky folder and another user's file), or when the rename would give
// the file another owner or group (another user's file in a group folder), and the file itself
// is writable: its new size is reserved first, so a full disk fails before a byte changes, and
// its old and new contents are both kept in the cache folder until the new ones are on disk;
// a failure midway puts the old ones back, and a save cut off by a kill is settled at the next
// start (recovery/InterruptedSaves.h). Our temporary files are named
// ".NAME.dadodez-save-XXXXXX"; one left by a killed save is removed at the next save of NAME.
// A device, pipe or socket is written into, never replaced, and without blocking: a reader
// that goes away (SIGPIPE is ignored) or stops reading until the deadline passes makes it a
// write error.

#include "platform/files/FileIdentity.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <string_view>
#include <vector>

namespace dz {

// The path made absolute against the working folder (for messages that quote full paths).
std::string FullPath(const std::string& path);

// The whole file. Throws EFOpenError (full path, system text) when it cannot be opened,
// EReadError when reading stops short.
std::string ReadWholeFile(const std::string& path);

// The longest a write into a pipe or device may take before it counts as failed.
constexpr std::chrono::milliseconds SpecialFileWriteDeadline{1000};

// Throws EFCreateError (full path, system text) when the file cannot be created or
// replaced, EWriteError when writing stops short (disk full and the like); when a file
// rewritten in place could not be put back either, the message says where its old contents
// are kept.
// Returns the file's identity as written, for the next save's check (FileIdentity.h).
FileIdentity WriteFileSafely(const std::string& path, const char* data, size_t size);
inline FileIdentity WriteFileSafely(const std::string& path, const std::string& bytes) {
    return WriteFileSafely(path, bytes.data(), bytes.size());
}

// The bytes of a file made piece by piece while it is written, so a large document never
// needs its whole encoding in memory: each call returns the next piece, an empty one at the
// end. A piece must stay valid until the second call after the one that returned it (one
// piece is written while the next is made, on another thread).
using ByteSource = std::function<std::string_view()>;
// As above, with the same guarantees. The rare in-place rewrite gathers the pieces first.
FileIdentity WriteFileSafely(const std::string& path, const ByteSource& source);

// The same operations reporting the failing step and errno instead of throwing, for callers
// with their own error conventions (the presets file reports run-time I/O error codes).
enum class FileStep { None, Open, Read, Create, Write };
struct FileResult {
    FileStep FailedAt = FileStep::None;
    int Errno = 0;
    std::string KeptCopy; // where the old contents are, when a failed write left them there
    FileIdentity Written; // after a write: the file as it now stands (not Known for a device)
    explicit operator bool() const { return FailedAt == FileStep::None; }
};
FileResult TryReadWholeFile(const std::string& path, std::string& bytes);
// Reads from the descriptor's offset into data until size bytes are in or the file ends
// (retrying after signals); returns how many came, or -1 with errno set.
ssize_t ReadUpTo(int fd, char* data, size_t size);
// Reads at most maxBytes from the start of a regular file. The open never waits (a pipe
// without a writer) and anything but a regular file, a directory included, fails at Open
// with ENOTREGULAR: a device would be read without end, a pipe would block.
constexpr int ENOTREGULAR = EACCES;
FileResult TryReadRegularFile(const std::string& path, std::string& bytes, size_t maxBytes);
// True when path names (through links) something that exists and is not a regular file.
bool IsSpecialFile(const std::string& path);
FileResult TryWriteFileSafely(const std::string& path, const char* data, size_t size);
FileResult TryWriteFileSafely(const std::string& path, const ByteSource& source);

// The run-time I/O error code for a failure on path: as IoErrorCodeFromErrno, except that a
// missing folder is "path not found" (3) rather than "file not found" (2).
int IoErrorCodeFor(int errnoValue, const std::string& path);

// The system calls a save makes, in one place so that tests can make them fail as a full
// disk, a failing device or a sticky folder would. Each returns as the call it names (-1 and
// errno on failure). Part says which part of a save a write or a sync belongs to: the new
// contents, the kept copy of the old ones (in place), or putting them back after a failure.
class WriteCalls {
public:
    enum Part { NewContents, KeptCopy, Restore };
    virtual ~WriteCalls() = default;
    virtual int MakeTemp(char* pattern);                     // mkstemp: the temporary file
    virtual int MakeCopy(char* pattern, int suffixLength);   // mkstemps: the kept copy
    virtual ssize_t Write(int fd, const void* data, size_t size, Part part);
    virtual int Sync(int fd, Part part);
    virtual int Rename(const char* from, const char* to);
    virtual int Reserve(int fd, off_t length);               // fallocate, keeping the size
};
// The calls in use, and a replacement for them (null puts the system's calls back).
WriteCalls& CurrentWriteCalls();
void SetWriteCalls(WriteCalls* calls);

// A file rewritten in place (no temporary file may be created beside it) has its old
// contents and its new ones copied into this folder, $XDG_CACHE_HOME/dadodez (by default
// ~/.cache/dadodez, the home folder taken from the user database when HOME is unset), with a
// description of the save, before the first byte changes; they are removed once the new
// contents are on disk, or once the old ones are put back after a failure. Empty when the user
// has no home folder: then no save in place is made.
std::string KeptCopiesFolder();

} // namespace dz
