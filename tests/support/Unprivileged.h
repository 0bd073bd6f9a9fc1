#pragma once
// Permission bits do not stop root, and CI runs the tests as root. RunUnprivileged runs a part
// of a GoogleTest test as an ordinary user all the same: as root, in a child process that
// hands the given files and folders to the user "nobody" (uid and gid 65534) and then drops
// to that user; as anyone else, right here. A failure in the part fails the test.

#include <functional>
#include <string>
#include <vector>

namespace dz::test {

// The user the child runs as when the test runs as root.
constexpr unsigned UnprivilegedId = 65534;

// groups: supplementary groups the user is a member of in the child (as root only).
void RunUnprivileged(const std::vector<std::string>& handedOver, const std::function<void()>& part,
                     const std::vector<unsigned>& groups = {});

} // namespace dz::test
