// The guarded mapping under another program's truncation: every mapping is copied before the
// truncation goes through, well before the system's own lease-break time, and reading it never
// faults, also when memory for the copy is short.

#include "platform/files/MappedFile.h"

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace dz;

namespace {

// Distinct lines, so a misplaced or missing page shows.
std::string Lines(size_t size) {
    std::string text;
    text.reserve(size + 64);
    for (int i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i) + " of a file another program truncates\r\n";
    return text;
}

struct Fixture {
    QTemporaryDir Dir;
    std::string Path;
    std::string Bytes;
    explicit Fixture(size_t size) : Path(Dir.filePath("big.txt").toStdString()), Bytes(Lines(size)) {
        std::ofstream(Path, std::ios::binary) << Bytes;
    }
    std::shared_ptr<const MappedFile> Map() const {
        const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        auto mapping = fd >= 0 ? MappedFile::Map(fd, Bytes.size()) : nullptr;
        ::close(fd);
        return mapping;
    }
};

// Another program: a shell that truncates the file once told to on its input (so it can be
// started before memory is made short). Returns its pid; writing to *go starts it.
pid_t StartTruncation(const std::string& path, int* go) {
    int in[2];
    if (::pipe(in) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    const char* argv[] = {"sh", "-c", "read go; : > \"$0\"", path.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "sh", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    *go = in[1];
    return pid;
}

// Starts the truncation and waits for it; returns how long it waited.
std::chrono::duration<double> Truncate(pid_t pid, int go) {
    const auto start = std::chrono::steady_clock::now();
    [[maybe_unused]] ssize_t n = ::write(go, "\n", 1);
    ::close(go);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::steady_clock::now() - start;
}

// Maps the file, leaves the process room for one piece of a copy and no more, has another
// program truncate the file, and ends with 0 when the mapping still reads as the file did.
[[noreturn]] void ReadAfterACopyUnderALimit(const Fixture& file) {
    const auto mapping = file.Map();
    int go = -1;
    const pid_t pid = StartTruncation(file.Path, &go);
    std::ifstream status("/proc/self/status");
    std::string key;
    long long kilobytes = 0;
    while (status >> key && key != "VmSize:")
        status.ignore(256, '\n');
    status >> kilobytes;
    const rlimit limit{rlim_t(kilobytes + (16 << 10)) << 10, RLIM_INFINITY};
    if (!mapping || pid <= 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(2);
    Truncate(pid, go);
    const bool same = std::memcmp(mapping->Data(), file.Bytes.data(), file.Bytes.size()) == 0;
    _exit(same && mapping->Copied() && !mapping->Lost() ? 0 : 1);
}

} // namespace

// Two documents of one file each hold a mapping: the two lease breaks come as two queued
// notices and both mappings are copied, while a reader goes on reading through the swap.
TEST(MappedFile, TwoMappingsOfOneFileAreBothCopiedBeforeATruncation) {
    Fixture file(24 << 20);
    const auto first = file.Map(), second = file.Map();
    if (!first || !second)
        GTEST_SKIP() << "no read lease on this file system";
    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        while (!stop)
            for (size_t at = 0; at < file.Bytes.size(); at += 1 << 20)
                mismatches += std::memcmp(second->Data() + at, file.Bytes.data() + at,
                                          std::min<size_t>(4096, file.Bytes.size() - at)) != 0;
    });
    int go = -1;
    const pid_t pid = StartTruncation(file.Path, &go);
    ASSERT_GT(pid, 0);
    const auto waited = Truncate(pid, go);
    stop = true;
    reader.join();
    EXPECT_LT(waited.count(), 20.0) << "held until the system broke the lease";
    EXPECT_TRUE(first->Copied());
    EXPECT_TRUE(second->Copied());
    EXPECT_FALSE(first->Lost() || second->Lost());
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(std::memcmp(first->Data(), file.Bytes.data(), file.Bytes.size()), 0);
    EXPECT_EQ(std::memcmp(second->Data(), file.Bytes.data(), file.Bytes.size()), 0);
    std::ifstream after(file.Path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(after.tellg(), 0) << "the truncation went through";
}

// Under an address-space limit that leaves no room for a copy of the whole file: the copy is
// made a piece at a time in the room the file's pages leave, and reading afterwards gives the
// old text (in a process of its own, where a fault would end it).
TEST(MappedFile, ACopyUnderAnAddressSpaceLimitNeverFaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Fixture file(40 << 20);
    if (!file.Map())
        GTEST_SKIP() << "no read lease on this file system";
    EXPECT_EXIT(ReadAfterACopyUnderALimit(file), ::testing::ExitedWithCode(0), "");
}

// When no memory at all can be had for a piece: a few failures only make the pieces smaller;
// with none to be had, the bytes not copied read as zeros and the mapping says so, and the
// truncation is not held longer than the short wait for memory.
TEST(MappedFile, ACopyWithoutMemoryReadsAsLostNotAsAFault) {
    const struct {
        const char* Name;
        int Failures;
        bool Lost;
    } cases[] = {{"a few pieces fail", 3, false}, {"no memory at all", 1 << 30, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Fixture file(20 << 20);
        const auto mapping = file.Map();
        if (!mapping)
            GTEST_SKIP() << "no read lease on this file system";
        int go = -1;
        const pid_t pid = StartTruncation(file.Path, &go);
        ASSERT_GT(pid, 0);
        detail::FailCopyPieces(c.Failures);
        const auto waited = Truncate(pid, go);
        detail::FailCopyPieces(0);
        EXPECT_LT(waited.count(), 20.0);
        EXPECT_EQ(mapping->Lost(), c.Lost);
        const size_t last = file.Bytes.size() - 1;
        EXPECT_EQ(mapping->Data()[last], c.Lost ? 0 : uint8_t(file.Bytes[last])); // no fault either way
        if (!c.Lost) {
            EXPECT_EQ(std::memcmp(mapping->Data(), file.Bytes.data(), file.Bytes.size()), 0);
        }
    }
}
