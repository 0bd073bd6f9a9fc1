/*
 * Sizes and centres top-level windows by their outer rectangle, converting to the frameless size
 * that Qt's resize expects.
 */
#include "platform/app/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace dz {

void SetOuterSize(QWidget* window, QSize outer) {
    // Before the native window exists the margins count as zero, so the whole outer size goes to
    // the client area.
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    window->resize(outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom());
}

void CentreOnScreen(QWidget* window) {
    if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace dz
