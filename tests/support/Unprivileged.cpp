/*
 * Runs a test part directly for an ordinary user, or in a forked child when the effective user is
 * root. The child reports by exit status: 0 for success, 1 for a failed part, 2 for failed
 * preparation. The parent turns that into a GoogleTest failure, since results recorded in the
 * child's memory don't reach it.
 */
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ftw.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dz::test {

namespace {
int HandOver(const char* path, const struct stat*, int, struct FTW*) {
    // lchown changes a symbolic link itself, not its target; a nonzero result stops the nftw walk
    // and becomes its return value.
    return ::lchown(path, UnprivilegedId, UnprivilegedId) == 0 ? 0 : errno;
}

// In the child: gives the paths away, drops root for good, runs the part. Never returns.
[[noreturn]] void RunInChild(const std::vector<std::string>& handedOver, const std::function<void()>& part,
                             const std::vector<unsigned>& groups) {
    int status = 0;
    for (const std::string& path : handedOver)
        if (int err = ::nftw(path.c_str(), HandOver, 16, FTW_PHYS)) {
            std::fprintf(stderr, "cannot hand %s over: %s\n", path.c_str(), std::strerror(err > 0 ? err : errno));
            status = 2;
        }
    const std::vector<gid_t> ids(groups.begin(), groups.end());
    // Groups and gid change before uid, because after setuid the process has no right to change
    // them.
    if (status == 0 && (::setgroups(ids.size(), ids.data()) != 0 || ::setgid(UnprivilegedId) != 0 ||
                        ::setuid(UnprivilegedId) != 0 || ::geteuid() == 0)) {
        std::fprintf(stderr, "cannot drop root: %s\n", std::strerror(errno));
        status = 2;
    }
    if (status == 0) {
        // fork copies the test's earlier failures into the child; they must not be charged to the
        // part, and the parent's test has failed by them anyway.
        const bool failedBefore = ::testing::Test::HasFailure();
        part();
        status = !failedBefore && ::testing::Test::HasFailure() ? 1 : 0;
    }
    std::fflush(nullptr);
    ::_exit(status);
}
} // namespace

void RunUnprivileged(const std::vector<std::string>& handedOver, const std::function<void()>& part,
                     const std::vector<unsigned>& groups) {
    if (::geteuid() != 0) {
        part();
        return;
    }
    // Output still buffered here would be copied by fork and printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return;
    }
    if (child == 0)
        RunInChild(handedOver, part, groups);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        ADD_FAILURE() << "the part run as uid " << UnprivilegedId << " ended by signal " << WTERMSIG(status);
    else if (WEXITSTATUS(status) == 1)
        ADD_FAILURE() << "the part run as uid " << UnprivilegedId << " failed (see above)";
    else if (WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the part could not be run as uid " << UnprivilegedId << " (see above)";
}

} // namespace dz::test
