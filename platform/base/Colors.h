#pragma once
// Colour values in the original platform's encoding: red in the low byte, then green, then
// blue; negative values name system colours (0xFF000000 | index, e.g. -16777208 for the
// window-text colour), resolved through the application palette.

#include <QColor>
#include <cstdint>

namespace dz {

using TColor = std::int32_t;

constexpr TColor clBlack = 0;
constexpr TColor clWhite = 16777215;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F); // -16777201
constexpr TColor clWindow = static_cast<TColor>(0xFF000005); // -16777211
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008); // -16777208

// The colour a value stands for (system colours through the application palette).
QColor ColorToQColor(TColor color);
// A plain red-green-blue value for a colour.
TColor QColorToColor(const QColor& color);

} // namespace dz
