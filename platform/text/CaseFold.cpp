/*
 * Builds a lookup table by folding each code unit alone; surrogate halves stay unchanged.
 */
#include "platform/text/CaseFold.h"

#include <QChar>
#include <vector>

namespace dz {

const char16_t* CaseFoldTable() {
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(65536);
        // The counter is an int because a char16_t would wrap after 65535 and never end the loop.
        for (int c = 0; c < 65536; ++c)
            t[c] = QChar(char16_t(c)).toCaseFolded().unicode();
        return t;
    }();
    return table.data();
}

} // namespace dz
