#pragma once
// Opening a document file for reading, as both programs do, with paths as bytes
// (FileIOPaths.h). A regular file is read where it lies. A pipe, a socket or a device cannot
// be read twice and may never end: what it gives is copied into an anonymous memory file,
// off the window's thread (RunSlowRead: after about half a second a progress window offers
// Cancel, which ends the command with the silent abort), and only up to a bound, so a device
// without end stops with "too large" instead of filling the memory. Opening never waits: a
// pipe without a writer reads as empty.

#include "platform/files/FileIO.h"
#include "platform/files/FileIdentity.h"

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace dz {

// How far a pipe or device is read: Count says what a run of bytes adds to the text (in the
// text's own units), and reading stops as too large once the total passes Limit, or once more
// than MaxBytes bytes came (bytes that count for nothing on their own, such as UTF-8
// continuation bytes, still take memory).
struct ReadBound {
    std::function<size_t(const char* bytes, size_t size)> Count;
    size_t Limit = 0;
    size_t MaxBytes = SIZE_MAX;
};

class OpenedDocument {
public:
    OpenedDocument() = default;
    OpenedDocument(OpenedDocument&& other) noexcept;
    OpenedDocument& operator=(OpenedDocument&& other) noexcept;
    ~OpenedDocument();

    FileStep FailedAt = FileStep::None; // Open (with Errno) or Read
    int Errno = 0;
    bool TooLarge = false; // a pipe or device gave more than the bound
    int Fd = -1;           // readable with pread from offset 0; owned
    size_t Size = 0;
    FileIdentity Identity; // a regular file as it was opened; not Known for what was copied
    explicit operator bool() const { return FailedAt == FileStep::None && !TooLarge; }

    // The whole contents (for callers that want the bytes themselves).
    FileResult ReadAll(std::string& bytes) const;
};

// Opens path (native bytes) for reading. A directory fails at Open with EISDIR. Throws EAbort
// when the user cancels a slow read.
OpenedDocument OpenDocumentFile(const std::string& nativePath, const ReadBound& bound);

// Work that may wait on a pipe or a device: it watches cancelled and throws EAbort when it is
// set. label names what is read (the progress window shows it).
using SlowWork = std::function<void(const std::atomic<bool>& cancelled)>;
using SlowReadRunner = std::function<void(const SlowWork& work, const QString& label)>;
// Runs work through the runner installed (by default: at once, on this thread); exceptions
// the work throws reach the caller.
void RunSlowRead(const SlowWork& work, const QString& label);
// Installs the runner (an empty one puts the default back).
void SetSlowReadRunner(SlowReadRunner runner);

} // namespace dz
