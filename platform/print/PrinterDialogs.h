#pragma once
// The real print and printer setup dialogs, which the application's modal seam shows
// (QtDialogs::Print and QtDialogs::PrinterSetup in platform/app/Dialogs.h).

class QPrinter;
class QWidget;

namespace dz {

// The print dialog on printer's settings: the printer ("Print to File" among them), its
// settings and the number of copies; the whole document only. OK leaves the choices in
// printer and returns true.
bool RunPrintDialog(QWidget* parent, QPrinter& printer);

// The printer setup dialog on printer's settings: printer, paper and orientation. OK leaves
// the choices in printer and returns true.
bool RunPrinterSetupDialog(QWidget* parent, QPrinter& printer);

} // namespace dz
