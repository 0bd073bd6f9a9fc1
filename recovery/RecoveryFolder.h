#pragma once
// Where recovery records live: $XDG_STATE_HOME/dadodez/recovery (by default
// ~/.local/state/dadodez/recovery), private to the user (folders 0700, files 0600).

#include <string>

namespace dz::recovery {

// The folder's path; nothing is created.
std::string RecoveryFolderPath();

// Creates the folder (and dadodez/ above it) when missing, mode 0700. Returns 0 or the errno
// of the step that failed.
int MakeRecoveryFolder(const std::string& folder);

} // namespace dz::recovery
