#pragma once
// The printer's text device: lays written text out on pages, character by character, the
// way the platform's printer text file does. Pure code over a small device interface, so
// the rules can be exercised with a device of fixed metrics; the real device paints on the
// printer (platform/print/PrinterTextDevice.h). All sizes are in device units (the printer's dots).

#include "platform/print/PrinterDevice.h"

#include <cstddef>
#include <string_view>

namespace dz {

// Lays out text written to the device. The job's first page has begun when it is created;
// ending the job (ending the last page) is the caller's.
class PrintLayout {
public:
    explicit PrintLayout(PrintDevice& device);

    // Writes characters: a line feed starts a new line, a carriage return is dropped, a
    // form feed starts a new page, a tab moves to the next tab stop; other characters are
    // drawn in runs, and a run that does not fit continues on the next line.
    void Write(std::u16string_view text);
    // Writes line followed by a line end.
    void WriteLine(std::u16string_view line);

    int X() const { return x_; }
    int Y() const { return y_; }
    // Height of the printed line in progress (0 until text is drawn on it).
    int LineHeight() const { return h_; }

private:
    void WriteRun(std::u16string_view run);
    void Tab();
    void NewLine();
    void NewPage();
    // A new page for the line in progress, nothing drawn on it yet: it goes on where a tab
    // had moved it.
    void NewPageKeepingX();
    // The longest front part of run, ending at a character end, that fits in room; 0 when
    // not even its first character does.
    std::size_t FittingPart(std::u16string_view run, int room) const;

    PrintDevice& device_;
    int x_ = 0;
    int y_ = 0;
    int h_ = 0;
};

} // namespace dz
