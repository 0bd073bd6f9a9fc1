// TForm1: the status line, refreshed by the timer and by key presses and clicks on the frame.

#include "padmulti/Unit1.h"

#include "padmulti/Unit4.h"
#include "platform/text/edit/TMemo.h"
#include "shared/StatusLine.h"

void TForm1::UpdateStatusLine() {
    TForm4* document = ActiveDocument();
    dz::UpdateStatusLine(document ? document->Memo1 : nullptr, *StatusPanel);
}
