#pragma once
// Large text buffers are filled once from start to end: asking for huge pages spares the
// system most page faults of that first touch (which cost more than filling them on some
// machines).

#include <string>

namespace dz {

// Call right after reserving the buffer's capacity.
void AdviseHugePages(std::u16string& buffer);

} // namespace dz
