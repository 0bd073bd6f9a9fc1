/*
 * Works out total memory and the share in use from the kernel's text, by looking up named lines
 * and converting them to bytes.
 */
#include "platform/app/MemoryStatus.h"

#include "platform/files/FileIO.h"

#include <cstdlib>
#include <cstring>

namespace dz {

namespace {
// The value of a "Name:   1234 kB" line in bytes, or -1 when the line is absent.
int64_t Field(const std::string& text, const char* name) {
    const std::string key = std::string(name) + ":";
    size_t pos = 0;
    while ((pos = text.find(key, pos)) != std::string::npos) {
        // The name must start a line, or "Cached" would also match inside "SwapCached".
        if (pos == 0 || text[pos - 1] == '\n') {
            const char* p = text.c_str() + pos + key.size();
            char* end = nullptr;
            unsigned long long value = std::strtoull(p, &end, 10);
            if (end == p)
                return -1;
            while (*end == ' ')
                ++end;
            return int64_t(std::strncmp(end, "kB", 2) == 0 ? value * 1024 : value);
        }
        pos += key.size();
    }
    return -1;
}
} // namespace

TMemoryStatus ParseMemInfo(const std::string& text) {
    TMemoryStatus status;
    int64_t total = Field(text, "MemTotal");
    // A missing or zero total leaves both figures zero and keeps the division below from having a
    // zero divisor.
    if (total <= 0)
        return status;
    int64_t available = Field(text, "MemAvailable");
    if (available < 0) {
        int64_t free = Field(text, "MemFree"), buffers = Field(text, "Buffers"), cached = Field(text, "Cached");
        available = (free > 0 ? free : 0) + (buffers > 0 ? buffers : 0) + (cached > 0 ? cached : 0);
    }
    // Without this cap the difference below could go negative and turn huge as an unsigned value.
    if (available > total)
        available = total;
    status.TotalPhys = uint64_t(total);
    // The division rounds down: 3000 bytes in total with 1000 available gives 66.
    status.MemoryLoad = int((uint64_t(total - available) * 100) / uint64_t(total));
    return status;
}

TMemoryStatus GlobalMemoryStatus() {
    std::string text;
    if (!TryReadWholeFile("/proc/meminfo", text))
        return {};
    return ParseMemInfo(text);
}

} // namespace dz
