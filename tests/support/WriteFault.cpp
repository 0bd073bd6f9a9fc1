/*
 * Puts a WriteCalls object in front of the current one; it fails the calls of one chosen step with
 * the given errno and forwards the rest to Previous. Nested faults therefore form a chain and must
 * end in reverse order, since each destructor reinstates the calls its object found.
 */
#include "tests/support/WriteFault.h"

#include <algorithm>
#include <cerrno>

namespace dz {

ScopedWriteFault::ScopedWriteFault(Step step, int errnoValue, size_t afterBytes)
    : calls_(step, errnoValue, afterBytes) {
    SetWriteCalls(&calls_);
}

ScopedWriteFault::~ScopedWriteFault() { SetWriteCalls(calls_.Previous); }

// Previous is read while calls_ is being built, before the outer constructor's body installs it,
// so it can't point to this object itself.
ScopedWriteFault::FailingCalls::FailingCalls(Step step, int errnoValue, size_t afterBytes)
    : Previous(&CurrentWriteCalls()), step_(step), errno_(errnoValue), afterBytes_(afterBytes) {}

int ScopedWriteFault::FailingCalls::Fail() const {
    errno = errno_;
    return -1;
}

int ScopedWriteFault::FailingCalls::MakeTemp(char* pattern) {
    return step_ == ScopedWriteFault::Create ? Fail() : Previous->MakeTemp(pattern);
}

int ScopedWriteFault::FailingCalls::MakeCopy(char* pattern, int suffixLength) {
    return step_ == ScopedWriteFault::Backup ? Fail() : Previous->MakeCopy(pattern, suffixLength);
}

ssize_t ScopedWriteFault::FailingCalls::Write(int fd, const void* data, size_t size, Part part) {
    // Step and Part share the name Restore: qualify both.
    if ((step_ == ScopedWriteFault::Backup && part == WriteCalls::KeptCopy) ||
        (step_ == ScopedWriteFault::Restore && part == WriteCalls::Restore))
        return Fail();
    if (step_ != ScopedWriteFault::Write || part != WriteCalls::NewContents)
        return Previous->Write(fd, data, size, part);
    if (written_ >= afterBytes_)
        return Fail();
    // Cuts the write at the limit: with afterBytes 10 and writes of 8 bytes, the first passes 8,
    // the second 2, and the third fails.
    const ssize_t n = Previous->Write(fd, data, std::min(size, afterBytes_ - written_), part);
    // Counts what was really written, so a short write or an error doesn't use up the allowance.
    if (n > 0)
        written_ += size_t(n);
    return n;
}

int ScopedWriteFault::FailingCalls::Sync(int fd, Part part) {
    return step_ == ScopedWriteFault::Sync && part == WriteCalls::NewContents ? Fail() : Previous->Sync(fd, part);
}

int ScopedWriteFault::FailingCalls::Rename(const char* from, const char* to) {
    return step_ == ScopedWriteFault::Rename ? Fail() : Previous->Rename(from, to);
}

int ScopedWriteFault::FailingCalls::Reserve(int fd, off_t length) {
    return step_ == ScopedWriteFault::Reserve ? Fail() : Previous->Reserve(fd, length);
}

} // namespace dz
