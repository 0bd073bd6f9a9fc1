// TForm1: Print and Printer setup. The text area's lines are printed in its own font (the
// default character format) and font colour.

#include "padsingle/Unit1.h"

#include "platform/text/rich/TRichEdit.h"
#include "shared/Print.h"

namespace padsingle {

void TForm1::PrinterSetup1Click() { dz::PrinterSetup(this); }

void TForm1::Print1Click() {
    // The job is named after the document ("untitled" without a file).
    dz::PrintDocument(this, *memo1, memo1->Font(), memo1->FontColor(), DisplayName(FileName));
}

} // namespace padsingle
