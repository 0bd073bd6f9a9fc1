#pragma once
// Simple case folding of UTF-16 code units, as the text areas' case-insensitive search uses it.

namespace dz {

// A 65,536-entry table: the folded form of each code unit (built once, on first use).
const char16_t* CaseFoldTable();

} // namespace dz
