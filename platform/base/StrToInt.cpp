/*
 * Converts text to a 32-bit integer in three layers: ParseInt32 scans the digits, TryStrToInt
 * skips leading spaces before it, and StrToInt turns a false result into an exception.
 */
#include "platform/base/StrToInt.h"

#include "platform/base/Errors.h"

namespace dz {

bool ParseInt32(const char* begin, const char* end, int32_t& value) {
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    bool hex = false;
    // The sign comes before the prefix, so "-$10" gives -16 while "$-10" fails at the minus.
    if (p < end && (*p == '$' || *p == 'x' || *p == 'X')) {
        hex = true;
        ++p;
    } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        hex = true;
        p += 2;
    }
    // Empty input, a lone sign or a bare prefix has no digits and fails.
    if (p == end)
        return false;
    // Accumulate the magnitude in 64 bits and stop as soon as it leaves the 32-bit range.
    const uint64_t limit = negative ? 0x80000000ULL : 0x7FFFFFFFULL;
    uint64_t magnitude = 0;
    for (; p < end; ++p) {
        unsigned digit;
        char c = *p;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        // The magnitude was within the limit before this step, so the 64-bit product cannot
        // overflow.
        magnitude = magnitude * (hex ? 16 : 10) + digit;
        if (magnitude > limit)
            return false;
    }
    // Negated in 64 bits because 2147483648, the magnitude of the lowest value, does not fit
    // int32_t.
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

bool TryStrToInt(const std::string& text, int32_t& value) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    return ParseInt32(p, end, value);
}

int32_t StrToInt(const std::string& text) {
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError::InvalidInteger(text);
    return value;
}

} // namespace dz
