#pragma once
// Makes the text store refuse memory for its blocks, as a failed allocation would (it throws
// std::bad_alloc), for as long as the object lives: every block of at least minBytes bytes.

#include <cstddef>

namespace dz {

class ScopedStoreMemoryFault {
public:
    explicit ScopedStoreMemoryFault(size_t minBytes = 0);
    ~ScopedStoreMemoryFault();
    ScopedStoreMemoryFault(const ScopedStoreMemoryFault&) = delete;
    ScopedStoreMemoryFault& operator=(const ScopedStoreMemoryFault&) = delete;
    // Blocks refused so far.
    int Refused() const;
};

} // namespace dz
