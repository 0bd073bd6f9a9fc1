#pragma once
// Placing a top-level window as a design gives it. A design's outer size counts the window
// frame, whose margins are known only once the window manager has framed the window: callers
// apply it when the window is shown and again at its first activation.

#include <QSize>

class QWidget;

namespace dz {

// Resizes the window so that, frame included, it measures outer.
void SetOuterSize(QWidget* window, QSize outer);

// Moves the window, frame included, to the middle of its screen's available area.
void CentreOnScreen(QWidget* window);

} // namespace dz
