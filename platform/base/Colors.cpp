#include "platform/base/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace dz {

namespace {

struct SystemColor {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
    QRgb Fallback; // the classic value, for use before an application (and palette) exists
};

// The platform's system colour indexes and the palette entries that play their part here.
const SystemColor SystemColors[] = {
    {QPalette::Active, QPalette::Button, 0xC8C8C8},         // 0 scroll bar
    {QPalette::Active, QPalette::Dark, 0x3A6EA5},           // 1 desktop
    {QPalette::Active, QPalette::Highlight, 0x000080},      // 2 active caption
    {QPalette::Inactive, QPalette::Mid, 0x808080},          // 3 inactive caption
    {QPalette::Active, QPalette::Window, 0xF0F0F0},         // 4 menu
    {QPalette::Active, QPalette::Base, 0xFFFFFF},           // 5 window
    {QPalette::Active, QPalette::Shadow, 0x000000},         // 6 window frame
    {QPalette::Active, QPalette::WindowText, 0x000000},     // 7 menu text
    {QPalette::Active, QPalette::Text, 0x000000},           // 8 window text
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF}, // 9 caption text
    {QPalette::Active, QPalette::Button, 0xF0F0F0},         // 10 inactive border
    {QPalette::Active, QPalette::Button, 0xF0F0F0},         // 11 active border
    {QPalette::Active, QPalette::Dark, 0xABABAB},           // 12 application workspace
    {QPalette::Active, QPalette::Highlight, 0x0078D7},      // 13 highlight
    {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF}, // 14 highlight text
    {QPalette::Active, QPalette::Button, 0xF0F0F0},         // 15 button face
    {QPalette::Active, QPalette::Dark, 0xA0A0A0},           // 16 button shadow
    {QPalette::Disabled, QPalette::Text, 0x6D6D6D},         // 17 grey text
    {QPalette::Active, QPalette::ButtonText, 0x000000},     // 18 button text
    {QPalette::Inactive, QPalette::WindowText, 0x000000},   // 19 inactive caption text
    {QPalette::Active, QPalette::Light, 0xFFFFFF},          // 20 button highlight
    {QPalette::Active, QPalette::Shadow, 0x696969},         // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight, 0xE3E3E3},       // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText, 0x000000},    // 23 info text
    {QPalette::Active, QPalette::ToolTipBase, 0xFFFFE1},    // 24 info background
    {QPalette::Active, QPalette::Button, 0xB5B5B5},         // 25 (unused)
    {QPalette::Active, QPalette::Link, 0x0066CC},           // 26 hot light
    {QPalette::Active, QPalette::Highlight, 0x99B4D1},      // 27 gradient active caption
    {QPalette::Inactive, QPalette::Mid, 0xBFCDDB},          // 28 gradient inactive caption
    {QPalette::Active, QPalette::Highlight, 0x3399FF},      // 29 menu highlight
    {QPalette::Active, QPalette::Window, 0xF0F0F0},         // 30 menu bar
};

} // namespace

QColor ColorToQColor(TColor color) {
    const auto value = static_cast<std::uint32_t>(color);
    if (value & 0x80000000u) {
        const std::uint32_t index = value & 0xFFu;
        if (index >= std::size(SystemColors))
            return QColor(Qt::black); // as the platform answers for an unknown index
        const SystemColor& sc = SystemColors[index];
        if (!qGuiApp)
            return QColor(sc.Fallback);
        return QGuiApplication::palette().color(sc.Group, sc.Role);
    }
    // The high byte (palette-relative forms) has no meaning here and is ignored.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return TColor(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}

} // namespace dz
