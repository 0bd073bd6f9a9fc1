#pragma once
// Files that are not text (pictures, archives, programs...), told apart by their first bytes.
// A plain-text save writes every line break as CR LF: in a text file that changes only its
// line ends, in any other file a lone CR or LF byte made CR LF is damage, so such a file is
// recognised when it is opened.

#include "platform/base/TextCodec.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace dz {

// How much of the start of a file is judged.
constexpr size_t NonTextSampleBytes = 64 * 1024;

// Whether sample, the first bytes of a file read in encoding (its characters are its bytes, or
// its 16-bit units for UTF-16), reads as text: no zero character, and at most one character in
// 32 a control character that texts do not use. Texts use backspace (overstruck manual pages),
// tab, line feed, vertical tab, form feed, carriage return and escape (coloured logs); the
// others below a space and delete count against it.
bool LooksLikeText(std::string_view sample, TextEncoding encoding);

// Whether a plain-text save would change the file beyond its line ends: it is not text, and
// it holds a lone CR or LF. whole says the sample is all of the file; when it is only the
// start, a file that is not text is taken to hold one further on.
bool SaveWouldDamage(std::string_view sample, bool whole, TextEncoding encoding);

// SaveWouldDamage for the regular file at nativePath, judged from its first
// NonTextSampleBytes. False for anything else (a pipe or a device is never read here) and for
// a file that cannot be read.
bool SaveWouldDamageFile(const std::string& nativePath, TextEncoding encoding);

} // namespace dz
