/*
 * Both lookups share one conversion from stat, so an identity taken from an open descriptor can be
 * compared field by field with one taken later from a path.
 */
#include "platform/files/FileIdentity.h"

#include <sys/stat.h>

namespace dz {

namespace {

FileIdentity FromStat(const struct stat& st) {
    FileIdentity identity;
    // Anything but a regular file keeps the defaults, Known false included, so two such results
    // compare equal.
    if (!S_ISREG(st.st_mode))
        return identity;
    identity.Known = true;
    identity.Device = uint64_t(st.st_dev);
    identity.Inode = uint64_t(st.st_ino);
    identity.Size = uint64_t(st.st_size);
    identity.ModifiedSeconds = int64_t(st.st_mtim.tv_sec);
    identity.ModifiedNanoseconds = int64_t(st.st_mtim.tv_nsec);
    identity.ChangedSeconds = int64_t(st.st_ctim.tv_sec);
    identity.ChangedNanoseconds = int64_t(st.st_ctim.tv_nsec);
    return identity;
}

} // namespace

FileIdentity IdentityOf(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? FromStat(st) : FileIdentity{};
}

FileIdentity CurrentIdentity(const std::string& nativePath) {
    struct stat st;
    return ::stat(nativePath.c_str(), &st) == 0 ? FromStat(st) : FileIdentity{};
}

bool ChangedSince(const FileIdentity& known, const std::string& nativePath) {
    // A removed file yields Known false, which differs from any known identity and so counts as
    // changed.
    return known.Known && CurrentIdentity(nativePath) != known;
}

} // namespace dz
