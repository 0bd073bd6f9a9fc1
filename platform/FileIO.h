#pragma once
// Whole-file reading and crash-safe writing with the platform's error messages.
//
// WriteFileSafely writes into a temporary file in the target's folder, flushes it to disk
// and renames it over the target only when complete, so a failed or interrupted save never
// damages the existing file. The target's permissions (and, where allowed, owner) are
// kept; a symbolic link is written through to its target; a file that is not writable is
// refused as the platform would; when the folder forbids creating a file, or replacing this
// one (a sticky folder and another user's file), but the file itself is writable, the file is
// rewritten in place. A device, pipe or socket is written into, never replaced.

#include <cstddef>
#include <string>

namespace dz {

// The path made absolute against the working folder (for messages that quote full paths).
std::string FullPath(const std::string& path);

// The whole file. Throws EFOpenError (full path, system text) when it cannot be opened,
// EReadError when reading stops short.
std::string ReadWholeFile(const std::string& path);

// Throws EFCreateError (full path, system text) when the file cannot be created or
// replaced, EWriteError when writing stops short (disk full and the like).
void WriteFileSafely(const std::string& path, const char* data, size_t size);
inline void WriteFileSafely(const std::string& path, const std::string& bytes) {
    WriteFileSafely(path, bytes.data(), bytes.size());
}

// The same operations reporting the failing step and errno instead of throwing, for callers
// with their own error conventions (the presets file reports run-time I/O error codes).
enum class FileStep { None, Open, Read, Create, Write };
struct FileResult {
    FileStep FailedAt = FileStep::None;
    int Errno = 0;
    explicit operator bool() const { return FailedAt == FileStep::None; }
};
FileResult TryReadWholeFile(const std::string& path, std::string& bytes);
FileResult TryWriteFileSafely(const std::string& path, const char* data, size_t size);

// The run-time I/O error code for a failure on path: as IoErrorCodeFromErrno, except that a
// missing folder is "path not found" (3) rather than "file not found" (2).
int IoErrorCodeFor(int errnoValue, const std::string& path);

// Test seam: makes the next safe writes fail at a chosen step, as a full disk or a failing
// device would, for as long as the object lives.
class ScopedWriteFault {
public:
    enum Step { Create, Write, Sync, Rename };
    // For Write: the failure comes after afterBytes bytes have been written.
    ScopedWriteFault(Step step, int errnoValue, size_t afterBytes = 0);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};

} // namespace dz
