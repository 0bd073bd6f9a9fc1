// TForm1: Print and Printer setup. Print acts on the document active when it is chosen.

#include "padmulti/Unit1.h"

#include "padmulti/Unit4.h"
#include "platform/text/edit/TMemo.h"
#include "shared/Print.h"

void TForm1::PrinterSetup1Click() { dz::PrinterSetup(this); }

void TForm1::Print1Click() {
    TForm4* document = ActiveDocument();
    if (!document)
        return;
    dz::TMemo& memo = *document->Memo1;
    // The job is named after the document ("untitled" without a file).
    dz::PrintDocument(this, memo, memo.Font(), memo.FontColor(), DisplayName(document->FileName));
}
