#include "platform/files/PresetsPath.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()))
        if (pw->pw_dir)
            return pw->pw_dir;
    return "/";
}

// mkdir -p; a failure is left for the write of the file to report.
void MakeFolders(const std::string& folder) {
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos == folder.size() || folder[pos] == '/') {
            std::string part = folder.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return;
        }
    }
}

} // namespace

std::string PresetsFileName() {
    std::string overridden = Env("DADODEZ_PRESETS");
    if (!overridden.empty())
        return overridden;
    // Relative values of XDG_CONFIG_HOME are invalid and ignored, as the base directory rules say.
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/')
        config = HomeFolder() + "/.config";
    std::string folder = config + "/dadodez";
    MakeFolders(folder);
    return folder + "/presets.dat";
}

} // namespace dz
