#pragma once
// What the printer's text layout needs of a device: measure a run, draw a run, the font's
// text metrics, a new page. The real one paints on the printer (PrinterTextDevice.h); tests
// record the calls with fixed metrics. All sizes are in device units (the printer's dots).

#include <string_view>

namespace dz {

// The font's metrics as the device reports them.
struct PrintTextMetrics {
    int AveCharWidth = 0; // average character width
    int CharHeight = 0;   // character height
};

// The measured size of a run of text.
struct PrintExtent {
    int Width = 0;
    int Height = 0;
};

class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    // Width W and height H of the printable area; (0, 0) is its top left corner.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    virtual PrintTextMetrics TextMetrics() const = 0;
    virtual PrintExtent Measure(std::u16string_view run) const = 0;
    // Draws run with its top left corner at (x, y), on an opaque white ground, cut off at
    // the printable area's right edge.
    virtual void Draw(int x, int y, std::u16string_view run) = 0;
    // Ends the current page and begins the next.
    virtual void NewPage() = 0;
};

} // namespace dz
