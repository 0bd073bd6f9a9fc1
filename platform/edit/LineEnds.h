#pragma once
// Text arriving from outside the control (the clipboard, assistive technologies) brings line
// ends of any kind; the store holds CR LF only.

#include <QString>
#include <string>

namespace dz {

// Every CR LF, lone CR and lone LF of s becomes CR LF.
std::u16string WithCrLfLineEnds(const QString& s);

} // namespace dz
