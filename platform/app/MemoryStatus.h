#pragma once
// The machine's memory figures, as the status line and the About box show them.

#include <cstdint>
#include <string>

namespace dz {

struct TMemoryStatus {
    uint64_t TotalPhys = 0; // bytes; 64-bit, never clamped
    int MemoryLoad = 0;     // percent of physical memory in use, 0 to 100
};

// Reads /proc/meminfo; zeros when it cannot be read.
TMemoryStatus GlobalMemoryStatus();

// The figures from the text of /proc/meminfo (MemTotal and MemAvailable; kernels without
// MemAvailable: MemFree + Buffers + Cached).
TMemoryStatus ParseMemInfo(const std::string& text);

} // namespace dz
