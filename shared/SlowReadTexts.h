#pragma once
// The progress window of a slow read (platform/app/SlowReadProgress.h) in the program's
// language.

namespace dz {

// From now on the progress window takes its texts from the presets' language each time it
// comes up.
void FollowLanguageInSlowReads();

} // namespace dz
