#pragma once
// The printer's text device: draws the printed runs on the running job of the printer
// object, in the printer font and its colour, each on an opaque white ground.

#include "platform/base/Colors.h"
#include "platform/print/PrinterDevice.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace dz {

class TPrinter;

// The printer font for a text area's font: the same face, style and pitch at the same size
// in whole points, its height taken for the printer's resolution.
QFont PrinterFont(const QFont& font, const QPaintDevice* printer);

class PrinterTextDevice : public PrintDevice {
public:
    // printer must be printing; font is the text area's, color its font colour.
    PrinterTextDevice(TPrinter& printer, const QFont& font, TColor color);

    int PageWidth() const override { return page_.width(); }
    int PageHeight() const override { return page_.height(); }
    PrintTextMetrics TextMetrics() const override;
    PrintExtent Measure(std::u16string_view run) const override;
    void Draw(int x, int y, std::u16string_view run) override;
    void NewPage() override;

private:
    TPrinter& printer_;
    QFont font_;
    QFontMetrics metrics_;
    QRect page_;
};

} // namespace dz
