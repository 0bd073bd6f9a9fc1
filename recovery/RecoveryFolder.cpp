#include "recovery/RecoveryFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace dz::recovery {

std::string RecoveryFolderPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    // XDG_STATE_HOME counts only as an absolute path; a relative one is ignored.
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/.local/state";
    }
    return base + "/dadodez/recovery";
}

int MakeRecoveryFolder(const std::string& folder) {
    // Every missing folder on the way is made private; existing ones are left as they are,
    // except the last two, which are ours.
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return errno;
    return 0;
}

} // namespace dz::recovery
