#include "platform/files/MappedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dz {

struct MappedFile::Guard {
    int Fd = -1; // our own descriptor: the lease and its signal belong to it
    uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Mapped = 0; // Size rounded up to whole pages
    std::mutex Copying; // held by the watcher while it copies; Unload only tries it
    std::atomic<bool> Broken{false}, Copied{false}, Lost{false}, Closing{false};

    ~Guard() {
        if (Fd >= 0) {
            ::fcntl(Fd, F_SETLEASE, F_UNLCK);
            ::close(Fd);
        }
        if (Data)
            ::munmap(Data, Mapped);
    }
};

namespace {

int wakePipe[2] = {-1, -1};
std::atomic<int> failPieces{0};

// A lease-break signal (or SIGIO, which the system sends instead when too many real-time
// signals are queued): wakes the watcher, which then looks at every lease. A full pipe already
// holds a wake-up, so a write that cannot be made loses nothing.
void OnLeaseBreak(int, siginfo_t*, void*) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

bool Install(int signal) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnLeaseBreak;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(signal, &action, nullptr) == 0;
}

// A real-time signal nobody in the process handles yet (the lowest ones are the thread
// library's).
int FreeRealtimeSignal() {
    for (int signal = SIGRTMIN + 4; signal <= SIGRTMAX; ++signal) {
        struct sigaction current;
        if (::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_DFL)
            return signal;
    }
    return -1;
}

size_t PageSize() {
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// Reads up to size bytes at offset; fewer only where the file ends sooner.
size_t ReadFile(int fd, uint8_t* buffer, size_t size, size_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

} // namespace

struct MappedFileRegistry {
    // The size of a piece of a copy, and of the memory set aside for the next one.
    static constexpr size_t PieceBytes = size_t(2) << 20;

    std::mutex Lock; // guards Files; never held while copying
    std::unordered_map<int, std::shared_ptr<MappedFile::Guard>> Files; // by lease descriptor
    bool Ready = false;
    int Signal = -1;
    // Watcher only: where the next piece is copied to.
    uint8_t* Spare = nullptr;
    size_t SpareBytes = 0;

    static MappedFileRegistry& Get() {
        static MappedFileRegistry* registry = new MappedFileRegistry; // lives to the end
        return *registry;
    }

    // The signal handlers, the memory for the first piece and the watcher thread, once.
    bool Start() {
        std::lock_guard<std::mutex> guard(Lock);
        if (Ready)
            return true;
        if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        Signal = FreeRealtimeSignal();
        if (Signal < 0 || !Install(Signal) || !Install(SIGIO))
            return false;
        if (!TakeSpare(PieceBytes))
            return false;
        std::thread([this] { Watch(); }).detach();
        Ready = true;
        return true;
    }

    bool TakeSpare(size_t bytes) {
        if (failPieces.load() > 0 && failPieces.fetch_sub(1) > 0)
            return false;
        void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        Spare = static_cast<uint8_t*>(memory);
        SpareBytes = bytes;
        return true;
    }

    // Spare memory of at least one page, as large as can be had up to PieceBytes, waiting a
    // little for memory another part of the process may give back.
    bool EnsureSpare() {
        if (Spare)
            return true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (;;) {
            for (size_t bytes = PieceBytes; bytes >= PageSize(); bytes /= 2)
                if (TakeSpare(bytes))
                    return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    static void Wake() {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &byte, 1);
    }

    void Watch() {
        for (;;) {
            bool any;
            {
                std::lock_guard<std::mutex> guard(Lock);
                any = !Files.empty();
            }
            // While mappings live, a look now and then as well: nothing then depends on a
            // signal arriving.
            pollfd p{wakePipe[0], POLLIN, 0};
            if (::poll(&p, 1, any ? 1000 : -1) < 0 && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            char drain[64];
            while (::read(wakePipe[0], drain, sizeof drain) > 0) {
            }
            std::vector<std::shared_ptr<MappedFile::Guard>> all;
            {
                std::lock_guard<std::mutex> guard(Lock);
                for (const auto& entry : Files)
                    all.push_back(entry.second);
            }
            for (const auto& file : all)
                if (!file->Copied && !file->Closing && ::fcntl(file->Fd, F_GETLEASE) != F_RDLCK)
                    Detach(*file);
        }
    }

    // Copies the bytes, a piece at a time, into anonymous memory put where the mapping was, then
    // gives the lease back. (Writing to the mapping's own pages would not do: a file cut short
    // takes even the private copies of its pages beyond the new end away.) mremap swaps the
    // pages under the process's memory lock, so a thread reading meanwhile sees the same bytes
    // throughout. The file holds those bytes until the lease is given back, so the piece is
    // read from it, not through the mapping.
    void Detach(MappedFile::Guard& file) {
        std::lock_guard<std::mutex> copying(file.Copying);
        file.Broken = true;
        for (size_t at = 0; at < file.Mapped && !file.Closing;) {
            if (!EnsureSpare()) {
                LoseFrom(file, at);
                break;
            }
            const size_t piece = std::min(SpareBytes, file.Mapped - at);
#ifdef MADV_POPULATE_WRITE
            ::madvise(Spare, piece, MADV_POPULATE_WRITE); // at once, not a fault a page
#endif
            const size_t wanted = std::min(piece, file.Size - std::min(file.Size, at));
            const size_t got = ReadFile(file.Fd, Spare, wanted, at);
            if (got != wanted) {
                file.Lost = true; // cut short before the lease was held: the rest reads as zeros
                std::memset(Spare + got, 0, wanted - got);
            }
            ::mprotect(Spare, piece, PROT_READ);
            if (::mremap(Spare, piece, piece, MREMAP_MAYMOVE | MREMAP_FIXED, file.Data + at) == MAP_FAILED) {
                ::mprotect(Spare, piece, PROT_READ | PROT_WRITE);
                LoseFrom(file, at);
                break;
            }
            if (piece < SpareBytes)
                ::munmap(Spare + piece, SpareBytes - piece);
            Spare = nullptr;
            SpareBytes = 0;
            at += piece;
        }
        EnsureSpare(); // for the next copy; one that cannot be had now is sought then
        ::fcntl(file.Fd, F_SETLEASE, F_UNLCK);
        file.Copied = true;
    }

    // No memory for the rest of the copy: rather than let a read fault once the file is cut
    // short, the rest becomes zeros (pages that need no memory until written), and the
    // mapping says it lost its bytes.
    static void LoseFrom(MappedFile::Guard& file, size_t at) {
        file.Lost = true;
        ::mmap(file.Data + at, file.Mapped - at, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        std::fprintf(stderr, "dadodez: no memory to keep the text of a file another program changes\n");
    }
};

bool detail::OnLocalDisk(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    // Disk and memory file systems of this machine; network, FUSE and layered ones are not.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // xfs
    case 0x9123683EUL: // btrfs
    case 0x01021994UL: // tmpfs (and memfd)
    case 0x858458F6UL: // ramfs
    case 0xF2F52010UL: // f2fs
    case 0x3153464AUL: // jfs
    case 0x52654973UL: // reiserfs
    case 0xCA451A4EUL: // bcachefs
    case 0x2FC12FC1UL: // zfs
    case 0x3434UL:     // nilfs2
        return true;
    default:
        return false;
    }
}

void detail::FailCopyPieces(int count) { failPieces = count; }

std::shared_ptr<const MappedFile> MappedFile::Map(int fd, size_t size) {
    if (size == 0 || !detail::OnLocalDisk(fd))
        return nullptr;
    MappedFileRegistry& registry = MappedFileRegistry::Get();
    if (!registry.Start())
        return nullptr;
    // A descriptor of our own, on an open file of its own: a lease belongs to the open file, so
    // two mappings of one file must not share one.
    struct stat given;
    if (::fstat(fd, &given) != 0)
        return nullptr;
    auto guard = std::make_shared<Guard>();
    guard->Fd = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat own;
    if (guard->Fd >= 0 && (::fstat(guard->Fd, &own) != 0 || own.st_dev != given.st_dev || own.st_ino != given.st_ino))
        ::close(std::exchange(guard->Fd, -1));
    if (guard->Fd < 0)
        return nullptr;
    if (::fcntl(guard->Fd, F_SETSIG, registry.Signal) != 0 || ::fcntl(guard->Fd, F_SETLEASE, F_RDLCK) != 0) {
        ::close(std::exchange(guard->Fd, -1));
        return nullptr;
    }
    // Changed between the caller's look and the lease: the caller reads what stands now.
    struct stat st;
    if (::fstat(guard->Fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != size)
        return nullptr;
    const size_t mapped = (size + PageSize() - 1) & ~(PageSize() - 1);
    void* data = ::mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, guard->Fd, 0);
    if (data == MAP_FAILED)
        return nullptr;
    guard->Data = static_cast<uint8_t*>(data);
    guard->Size = size;
    guard->Mapped = mapped;
    std::shared_ptr<MappedFile> file(new MappedFile);
    file->guard_ = guard;
    file->data_ = guard->Data;
    file->size_ = size;
    {
        std::lock_guard<std::mutex> lock(registry.Lock);
        registry.Files[guard->Fd] = guard;
    }
    // Someone may have asked for the file between the lease and the registration, when the
    // watcher's look found nobody: it looks again.
    MappedFileRegistry::Wake();
    return file;
}

void MappedFile::Unload(const uint8_t* from, size_t size) const {
    const uintptr_t page = PageSize();
    const uintptr_t begin = std::max(reinterpret_cast<uintptr_t>(from), reinterpret_cast<uintptr_t>(data_));
    const uintptr_t end = std::min(reinterpret_cast<uintptr_t>(from) + size, reinterpret_cast<uintptr_t>(data_) + size_);
    // Every page of the mapping comes back from the file as it was, so the pages at the ends
    // go too.
    const uintptr_t first = begin & ~(page - 1);
    const uintptr_t last = (end + page - 1) & ~(page - 1);
    if (last <= first)
        return;
    // Anonymous memory once a copy has begun: letting it go would lose the bytes. A copy under
    // way is never waited for.
    std::unique_lock<std::mutex> copying(guard_->Copying, std::try_to_lock);
    if (!copying.owns_lock() || guard_->Broken)
        return;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

bool MappedFile::Intact() const {
    return !guard_->Broken && ::fcntl(guard_->Fd, F_GETLEASE) == F_RDLCK;
}

bool MappedFile::Copied() const { return guard_->Copied; }

bool MappedFile::Lost() const { return guard_->Lost; }

MappedFile::~MappedFile() {
    MappedFileRegistry& registry = MappedFileRegistry::Get();
    guard_->Closing = true;
    std::lock_guard<std::mutex> lock(registry.Lock);
    registry.Files.erase(guard_->Fd);
    // A copy under way keeps its own reference and ends at its next piece; the last reference
    // gives the lease back and unmaps.
}

} // namespace dz
