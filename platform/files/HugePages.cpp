/*
 * Asks the kernel for huge pages over the aligned 2 MiB blocks within a string's capacity.
 */
#include "platform/files/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace dz {

void AdviseHugePages(std::u16string& buffer) {
#ifdef MADV_HUGEPAGE
    const uintptr_t huge = 2u << 20;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer.data());
    const uintptr_t end = begin + buffer.capacity() * sizeof(char16_t);
    const uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    // A small buffer can end below first; this test keeps the unsigned subtraction from wrapping.
    if (end > first + huge)
        ::madvise(reinterpret_cast<void*>(first), (end - first) & ~(huge - 1), MADV_HUGEPAGE);
#else
    (void)buffer;
#endif
}

} // namespace dz
