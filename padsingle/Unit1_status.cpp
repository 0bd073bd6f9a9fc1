// TForm1: the status line, refreshed by the timer's every tick and by key and mouse presses,
// from memo1.

#include "padsingle/Unit1.h"

#include "platform/text/rich/TRichEdit.h"
#include "shared/StatusLine.h"

namespace padsingle {

void TForm1::UpdateStatusLine() { dz::UpdateStatusLine(memo1, *StatusPanel); }

} // namespace padsingle
