#pragma once
// The printer object: one per program, created on first use. It holds the current printer
// and its settings (printer, paper, orientation, copies), which the print and printer-setup
// dialogs show and change and which last until the program ends, and runs one job at a time.
//
// The printers are the system's (CUPS where the machine has it) plus "Print to File", a PDF
// printer that is always offered and is the current one when the system has no printer.

#include <QPainter>
#include <QPrinter>
#include <memory>

namespace dz {

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The current printer and its settings. While a job runs they are the job's: change
    // them only through ApplySettings, which refuses then.
    const QPrinter& Current() const { return *printer_; }
    // A printer of its own holding the current settings, for a dialog to change freely.
    std::unique_ptr<QPrinter> CopySettings() const;
    // Makes the settings of chosen current for later jobs. Throws EPrinter("Printing in
    // progress") while a job runs, leaving everything as it was.
    void ApplySettings(const QPrinter& chosen);

    // A job is running (between BeginDoc and EndDoc or Abort).
    bool Printing() const { return printing_; }
    // Starts a job named title (what the print queue shows) on its first page. Throws
    // EPrinter: "Printing in progress" while another job runs, "Printer selected is not valid"
    // when the printer cannot be opened.
    void BeginDoc(const QString& title);
    // Ends the current page and begins the next.
    void NewPage();
    // Ends the last page and sends the job to the printer.
    void EndDoc();
    // Ends the job where it stands (after a failure), so that no job is left open.
    void Abort();

    // The job's painter and device; valid while Printing().
    QPainter& Canvas() { return painter_; }
    QPrinter& Device() { return *printer_; }

private:
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    bool printing_ = false;
};

// Copies what the dialogs show (printer or output file, paper, orientation, margins, copies,
// colour, duplex) from one printer to another.
void CopyPrinterSettings(const QPrinter& from, QPrinter& to);

// The program's printer object.
TPrinter& Printer();

} // namespace dz
