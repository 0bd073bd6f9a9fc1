// Linked into every test executable: the strict dialogs are in place before main runs, so
// no test, whatever main it uses, can reach a real modal dialog.
#include "tests/support/StrictDialogs.h"

namespace {
// Never destroyed: dialogs asked for during the process's own teardown still find it.
const bool installed = (dz::SetDialogs(new dz::StrictDialogs), true);
} // namespace
