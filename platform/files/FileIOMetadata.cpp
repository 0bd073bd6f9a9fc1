// What a file rewritten through a temporary file must carry over from the one it replaces:
// owner, group, mode, access control list and extended attributes.

#include "platform/files/FileIOInternal.h"

#include <acl/libacl.h>
#include <cerrno>
#include <string_view>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace dz::fileio {

namespace {

bool Unsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS; }

// The access control list, also a minimal one: setting it removes any extended entries the
// new file inherited from the folder's default list, which would open it wider. Where the file
// system has no lists, the mode says everything.
bool TakeAccessList(int fd, const std::string& target) {
    acl_t acl = ::acl_get_file(target.c_str(), ACL_TYPE_ACCESS);
    if (!acl)
        return Unsupported(errno);
    const bool set = ::acl_set_fd(fd, acl) == 0 || (Unsupported(errno) && ::acl_equiv_mode(acl, nullptr) == 0);
    ::acl_free(acl);
    return set;
}

// The extended attributes of the user, security and trusted name spaces (the system ones
// are the access control lists, taken above). An attribute the saving user may not set is
// left out, as the system would refuse it on any file of theirs.
void TakeExtendedAttributes(int fd, const std::string& target) {
    std::vector<char> names(4096);
    ssize_t length;
    while ((length = ::listxattr(target.c_str(), names.data(), names.size())) < 0 && errno == ERANGE) {
        const ssize_t needed = ::listxattr(target.c_str(), nullptr, 0);
        if (needed < 0)
            return;
        names.resize(size_t(needed) + 1);
    }
    if (length <= 0)
        return;
    std::vector<char> value;
    for (size_t at = 0; at < size_t(length);) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        const std::string_view n(name);
        if (n.rfind("user.", 0) != 0 && n.rfind("security.", 0) != 0 && n.rfind("trusted.", 0) != 0)
            continue;
        const ssize_t size = ::getxattr(target.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            continue;
        value.resize(size_t(size) + 1);
        const ssize_t got = ::getxattr(target.c_str(), name.c_str(), value.data(), value.size());
        if (got >= 0)
            (void)::fsetxattr(fd, name.c_str(), value.data(), size_t(got), 0);
    }
}

} // namespace

bool TakeMetadata(int fd, const std::string& target, const struct stat& st) {
    // Only root may give a file away, and only a member may give it another group of theirs;
    // a file that would become the saver's goes in place instead.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0)
        return false;
    // After the owner: a change of owner clears the set-user and set-group bits.
    if (::fchmod(fd, st.st_mode & 07777) != 0)
        return false;
    if (!TakeAccessList(fd, target))
        return false;
    TakeExtendedAttributes(fd, target);
    return true;
}

} // namespace dz::fileio
