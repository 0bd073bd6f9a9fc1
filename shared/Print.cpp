#include "shared/Print.h"

#include "platform/app/Dialogs.h"
#include "platform/print/Printer.h"
#include "platform/print/PrinterTextDevice.h"
#include "shared/PrintLayout.h"
#include "shared/PrintedLines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>

namespace dz {

namespace {

// The longest the program goes without handling events while a job runs.
constexpr int EventInterval = 20; // ms

// Runs the job: every copy the printer cannot make itself is printed again, from a new page.
void RunJob(TPrinter& printer, const std::vector<std::u16string>& lines, const QFont& font,
            TColor color, const QString& title) {
    printer.BeginDoc(title);
    try {
        PrinterTextDevice device(printer, font, color);
        const QPrinter& settings = printer.Current();
        const int copies = settings.supportsMultipleCopies() ? 1 : std::max(1, settings.copyCount());
        // Taking the lines and opening the printer went before: events wait since then.
        QCoreApplication::processEvents();
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        for (int copy = 0; copy < copies; ++copy) {
            if (copy > 0)
                device.NewPage();
            PrintLayout layout(device);
            for (const std::u16string& line : lines) {
                layout.WriteLine(line);
                if (sinceEvents.elapsed() >= EventInterval) {
                    QCoreApplication::processEvents();
                    sinceEvents.restart();
                }
            }
        }
        printer.EndDoc();
    } catch (...) {
        printer.Abort();
        throw;
    }
}

} // namespace

void PrintDocument(QWidget* parent, TCustomMemo& memo, const QFont& font, TColor color, const QString& title) {
    // Taken now: nothing below looks at the text area again.
    const std::vector<std::u16string> lines = PrintedLines(memo);
    const QFont printFont = font;

    TPrinter& printer = Printer();
    const auto choice = printer.CopySettings();
    if (!Dialogs().Print(parent, *choice))
        return;
    printer.ApplySettings(*choice);
    RunJob(printer, lines, printFont, color, title);
}

void PrinterSetup(QWidget* parent) {
    TPrinter& printer = Printer();
    const auto choice = printer.CopySettings();
    if (!Dialogs().PrinterSetup(parent, *choice))
        return;
    printer.ApplySettings(*choice);
}

} // namespace dz
