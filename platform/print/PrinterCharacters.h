#pragma once
// Where a printed run may be cut: between user-perceived characters only, so that a
// surrogate pair or a letter with its combining marks is never split across two lines.

#include <string_view>
#include <vector>

namespace dz {

// The offsets in text at which a character ends, in increasing order; the last one is
// text.size(). Empty for an empty text.
std::vector<int> CharacterEnds(std::u16string_view text);

} // namespace dz
