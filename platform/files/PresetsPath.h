#pragma once
// Where both programs keep their presets file.

#include <string>

namespace dz {

// $DADODEZ_PRESETS when set and not empty (taken as it stands; every test sets it);
// otherwise $XDG_CONFIG_HOME/dadodez/presets.dat, by default ~/.config/dadodez/presets.dat,
// whose folder is created when missing.
std::string PresetsFileName();

} // namespace dz
