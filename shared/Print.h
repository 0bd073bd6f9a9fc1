#pragma once
// File > Print and File > Printer setup, for any text area: the print command prints the
// text area's lines, one printed line (or more, where a line is wider than the page) after
// another, in the text area's font and font colour, on the printer object's current printer.

#include "platform/base/Colors.h"
#include "platform/text/CustomMemo.h"

#include <QFont>

class QWidget;

namespace dz {

// The print dialog, then one job named title (the document's display name) printing memo's
// lines (display lines while word wrap is on), in font at its size in whole points and in color. The lines and the font are taken
// before anything else happens, so the job prints that document to the end even if its
// window closes while the job runs; between pages the program goes on handling events.
// Cancel prints nothing. Throws EPrinter: "Printing in progress" when a job is still
// running, "Printer selected is not valid" when the printer cannot be opened; no job is
// left open either way.
void PrintDocument(QWidget* parent, TCustomMemo& memo, const QFont& font, TColor color, const QString& title);

// The printer setup dialog: OK makes the chosen printer, paper and orientation current for
// later jobs (EPrinter "Printing in progress" while a job runs, changing nothing); Cancel
// changes nothing.
void PrinterSetup(QWidget* parent);

} // namespace dz
