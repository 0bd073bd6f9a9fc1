#pragma once
// The run time's string-to-integer conversion: blanks before, an optional sign, then decimal
// digits or hexadecimal digits behind "$", "x", "X", "0x" or "0X"; nothing after; the value
// must fit a 32-bit signed integer.

#include <cstddef>
#include <cstdint>
#include <string>

namespace dz {

// Parses exactly [begin, end) as a number text (sign, then decimal or prefixed hex; no
// blanks). The presets reader uses it on the token it has cut out.
bool ParseInt32(const char* begin, const char* end, int32_t& value);

// Leading blanks allowed, nothing after the digits. False leaves value untouched.
bool TryStrToInt(const std::string& text, int32_t& value);

// As TryStrToInt; throws EConvertError "'text' is not a valid integer value" on failure.
int32_t StrToInt(const std::string& text);

} // namespace dz
