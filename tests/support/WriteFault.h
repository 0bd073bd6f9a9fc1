#pragma once
// Makes the safe writes fail at a chosen step, as a full disk or a failing device would, for
// as long as the object lives. Faults at different steps may be set at the same time: each
// object passes on what it does not fail to the calls installed before it.

#include "platform/files/FileIO.h"

#include <cstddef>

namespace dz {

class ScopedWriteFault {
public:
    // Create: the temporary file; Write / Sync: the new contents; Rename: putting the
    // temporary file in place; Reserve: the in-place path's reservation of the new size;
    // Backup: its copy of the old contents; Restore: putting them back after a failure.
    enum Step { Create, Write, Sync, Rename, Reserve, Backup, Restore };
    // For Write: the new contents go through until afterBytes bytes in all have been written
    // while the object lives; the write that would go past them stops there, the next fails.
    ScopedWriteFault(Step step, int errnoValue, size_t afterBytes = 0);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

private:
    class FailingCalls : public WriteCalls {
    public:
        FailingCalls(Step step, int errnoValue, size_t afterBytes);
        int MakeTemp(char* pattern) override;
        int MakeCopy(char* pattern, int suffixLength) override;
        ssize_t Write(int fd, const void* data, size_t size, Part part) override;
        int Sync(int fd, Part part) override;
        int Rename(const char* from, const char* to) override;
        int Reserve(int fd, off_t length) override;

        WriteCalls* const Previous;

    private:
        int Fail() const;

        const Step step_;
        const int errno_;
        const size_t afterBytes_;
        size_t written_ = 0;
    };
    FailingCalls calls_;
};

} // namespace dz
