/*
 * Installs a hook that turns down large TextStore blocks while a scope object lives; threshold and
 * count are file-wide, so one object at a time is the rule.
 */
#include "tests/support/StoreMemoryFault.h"

#include "platform/text/TextStore.h"

namespace dz {

namespace {
size_t threshold = 0;
int refused = 0;
bool Refuse(size_t bytes) {
    if (bytes < threshold)
        return false;
    ++refused;
    return true;
}
} // namespace

ScopedStoreMemoryFault::ScopedStoreMemoryFault(size_t minBytes) {
    threshold = minBytes;
    refused = 0;
    TextStore::RefuseBlock = Refuse;
}

ScopedStoreMemoryFault::~ScopedStoreMemoryFault() { TextStore::RefuseBlock = nullptr; }

int ScopedStoreMemoryFault::Refused() const { return refused; }

} // namespace dz
