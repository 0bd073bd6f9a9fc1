#pragma once
// MessageBeep: the default system sound, given when a search finds nothing. Tests count the
// beeps through a handler of their own.

#include <functional>

namespace dz {

void MessageBeep();
// Replaces what MessageBeep does (nullptr: the system beep again). Returns the previous one.
std::function<void()> SetBeepHandler(std::function<void()> handler);

} // namespace dz
