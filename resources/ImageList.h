#pragma once
// ImageList1's pictures: 22 images of 16 x 16 pixels, by index, and the programs' icon, drawn
// from the SVG files compiled into this library.

#include <QIcon>
#include <QString>

namespace dz {

constexpr int ImageListCount = 22;
// The check mark that menu items standing for a setting show while it is on.
constexpr int CheckImage = 18;

// The resource path of picture index ("" outside 0..21).
QString ImageListPath(int index);
// Picture index as an icon, rendered at 16 x 16 and 32 x 32; a null icon for -1 or any other
// index outside the list (an item without a picture).
QIcon ImageListIcon(int index);

// The programs' own icon: a window without an icon of its own (a maximised document's
// system menu, the task bar) shows it.
QIcon ProgramIcon();

} // namespace dz
