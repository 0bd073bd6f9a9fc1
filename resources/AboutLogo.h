#pragma once
// The About box's logo: our own 91 x 104 drawing on black, its black drawn transparent.

#include <QPixmap>

namespace dz {

QPixmap AboutLogo();

} // namespace dz
