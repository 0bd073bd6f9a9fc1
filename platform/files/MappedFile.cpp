#include "platform/files/MappedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace dz {

namespace {

int leasePipe[2] = {-1, -1};

// The lease-break signal: names the descriptor to the watcher thread and returns.
void OnLeaseBreak(int, siginfo_t* info, void*) {
    const int saved = errno;
    const int fd = info ? info->si_fd : -1;
    if (leasePipe[1] >= 0)
        [[maybe_unused]] ssize_t n = ::write(leasePipe[1], &fd, sizeof fd);
    errno = saved;
}

} // namespace

struct MappedFileRegistry {
    std::mutex Lock;
    std::unordered_map<int, MappedFile*> Files; // by lease descriptor
    bool Ready = false;

    static MappedFileRegistry& Get() {
        static MappedFileRegistry* registry = new MappedFileRegistry; // lives to the end
        return *registry;
    }

    // The signal handler and the watcher thread, once.
    bool Start() {
        std::lock_guard<std::mutex> guard(Lock);
        if (Ready)
            return true;
        if (::pipe2(leasePipe, O_CLOEXEC) != 0)
            return false;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = OnLeaseBreak;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGIO, &action, nullptr) != 0)
            return false;
        std::thread([this] { Watch(); }).detach();
        Ready = true;
        return true;
    }

    void Watch() {
        for (;;) {
            int fd = -1;
            const ssize_t n = ::read(leasePipe[0], &fd, sizeof fd);
            if (n < 0 && errno == EINTR)
                continue;
            if (n != sizeof fd)
                return;
            std::lock_guard<std::mutex> guard(Lock);
            const auto it = Files.find(fd);
            if (it == Files.end())
                continue;
            Detach(*it->second);
        }
    }

    // Puts a copy of the bytes in anonymous memory where the mapping was, then gives the lease
    // back. (Writing to the mapping's own pages would not do: a file cut short takes even the
    // private copies of its pages beyond the new end away.) mremap swaps the pages under the
    // process's memory lock, so a thread reading meanwhile sees the same bytes throughout.
    static void Detach(MappedFile& file) {
        void* copy = ::mmap(nullptr, file.mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (copy != MAP_FAILED) {
            std::memcpy(copy, file.data_, file.size_);
            ::mprotect(copy, file.mapped_, PROT_READ);
            void* at = const_cast<uint8_t*>(file.data_);
            if (::mremap(copy, file.mapped_, file.mapped_, MREMAP_MAYMOVE | MREMAP_FIXED, at) == MAP_FAILED)
                ::munmap(copy, file.mapped_);
        }
        ::fcntl(file.fd_, F_SETLEASE, F_UNLCK);
        file.copied_ = true;
    }
};

std::shared_ptr<const MappedFile> MappedFile::Map(int fd, size_t size) {
    if (size == 0)
        return nullptr;
    MappedFileRegistry& registry = MappedFileRegistry::Get();
    if (!registry.Start())
        return nullptr;
    // A descriptor of our own: the lease and the signal belong to it.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own < 0)
        return nullptr;
    if (::fcntl(own, F_SETSIG, SIGIO) != 0 || ::fcntl(own, F_SETLEASE, F_RDLCK) != 0) {
        ::close(own);
        return nullptr;
    }
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, own, 0);
    if (data == MAP_FAILED) {
        ::fcntl(own, F_SETLEASE, F_UNLCK);
        ::close(own);
        return nullptr;
    }
    std::shared_ptr<MappedFile> file(new MappedFile);
    file->fd_ = own;
    file->data_ = static_cast<const uint8_t*>(data);
    file->size_ = size;
    file->mapped_ = size;
    std::lock_guard<std::mutex> guard(registry.Lock);
    registry.Files[own] = file.get();
    // Someone may have asked for the file between the lease and the registration: the signal
    // found nobody, so look again.
    if (::fcntl(own, F_GETLEASE) != F_RDLCK) {
        MappedFileRegistry::Detach(*file);
    }
    return file;
}

void MappedFile::Unload(const uint8_t* from, size_t size) const {
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = std::max(reinterpret_cast<uintptr_t>(from), reinterpret_cast<uintptr_t>(data_));
    const uintptr_t end = std::min(reinterpret_cast<uintptr_t>(from) + size, reinterpret_cast<uintptr_t>(data_) + size_);
    // Every page of the mapping comes back from the file as it was, so the pages at the ends
    // go too.
    const uintptr_t first = begin & ~(page - 1);
    const uintptr_t last = (end + page - 1) & ~(page - 1);
    if (last <= first)
        return;
    MappedFileRegistry& registry = MappedFileRegistry::Get();
    std::lock_guard<std::mutex> guard(registry.Lock);
    if (copied_)
        return; // anonymous memory now: letting it go would lose the bytes
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

bool MappedFile::Copied() const {
    MappedFileRegistry& registry = MappedFileRegistry::Get();
    std::lock_guard<std::mutex> guard(registry.Lock);
    return copied_;
}

MappedFile::~MappedFile() {
    MappedFileRegistry& registry = MappedFileRegistry::Get();
    {
        std::lock_guard<std::mutex> guard(registry.Lock);
        registry.Files.erase(fd_);
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        ::close(fd_);
    }
    ::munmap(const_cast<uint8_t*>(data_), mapped_);
}

} // namespace dz
