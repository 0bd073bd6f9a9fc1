#pragma once
// Text arriving from outside the control (the clipboard, assistive technologies) brings line
// ends of any kind; the store holds CR LF only.

#include <QString>
#include <string>
#include <string_view>

namespace dz {

// Every CR LF, lone CR and lone LF of s becomes CR LF.
std::u16string WithCrLfLineEnds(const QString& s);

// How much of text goes in where only room characters are left (typing or pasting against
// the limit): all of it, or the longest start that does not end inside a CR LF pair or a
// surrogate pair.
int FittingLength(std::u16string_view text, long long room);

} // namespace dz
