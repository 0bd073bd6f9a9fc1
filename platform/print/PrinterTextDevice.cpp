#include "platform/print/PrinterTextDevice.h"

#include "platform/print/Printer.h"

#include <QPaintDevice>
#include <QScreen>
#include <QGuiApplication>
#include <cmath>

namespace dz {

namespace {

QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
}

// A font given in pixels has its size in points at the screen's resolution.
double PointSize(const QFont& font) {
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return font.pixelSize() * 72.0 / dpi;
}

} // namespace

QFont PrinterFont(const QFont& font, const QPaintDevice* printer) {
    QFont printerFont(font, printer);
    printerFont.setPointSize(std::max(1, static_cast<int>(std::lround(PointSize(font)))));
    return printerFont;
}

PrinterTextDevice::PrinterTextDevice(TPrinter& printer, const QFont& font, TColor color)
    : printer_(printer),
      font_(PrinterFont(font, &printer.Device())),
      metrics_(font_, &printer.Device()),
      // The printable area in the printer's dots; the painter's origin is its top left.
      page_(printer.Device().pageLayout().paintRectPixels(printer.Device().resolution())) {
    QPainter& canvas = printer_.Canvas();
    canvas.setFont(font_);
    canvas.setPen(ColorToQColor(color));
}

PrintTextMetrics PrinterTextDevice::TextMetrics() const {
    return {metrics_.averageCharWidth(), metrics_.height()};
}

PrintExtent PrinterTextDevice::Measure(std::u16string_view run) const {
    // As the platform's text extents: the advance of the run, and the font's full height
    // whatever characters it holds.
    return {metrics_.horizontalAdvance(ToQString(run)), metrics_.height()};
}

void PrinterTextDevice::Draw(int x, int y, std::u16string_view run) {
    QPainter& canvas = printer_.Canvas();
    const QString text = ToQString(run);
    const int width = metrics_.horizontalAdvance(text);
    const bool cut = x + width > page_.width();
    if (cut) {
        canvas.save();
        canvas.setClipRect(QRect(0, 0, page_.width(), page_.height()));
    }
    canvas.fillRect(QRect(x, y, width, metrics_.height()), Qt::white);
    canvas.drawText(x, y + metrics_.ascent(), text);
    if (cut)
        canvas.restore();
}

void PrinterTextDevice::NewPage() { printer_.NewPage(); }

} // namespace dz
