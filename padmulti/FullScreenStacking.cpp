#include "padmulti/FullScreenStacking.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

void FullScreenStacking::Start(QWidget* view, QWidget* frame) {
    Stop();
    view_ = view;
    frame_ = frame;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            PutInFront(window);
    qApp->installEventFilter(this);
    focus_ = connect(qApp, &QGuiApplication::focusWindowChanged, this,
                     [this](QWindow* focused) { FocusChanged(focused); });
}

void FullScreenStacking::Stop() {
    if (!view_)
        return;
    qApp->removeEventFilter(this);
    disconnect(focus_);
    for (const Moved& moved : moved_)
        if (moved.Window && moved.Window->transientParent() == view_->windowHandle())
            moved.Window->setTransientParent(moved.Owner);
    moved_.clear();
    view_ = nullptr;
    frame_ = nullptr;
}

bool FullScreenStacking::eventFilter(QObject* watched, QEvent* event) {
    // The show event comes before the window is mapped: the window manager then sees it as the
    // view's from the start.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow())
            PutInFront(widget);
    }
    return QObject::eventFilter(watched, event);
}

void FullScreenStacking::PutInFront(QWidget* window) {
    if (!view_ || window == view_ || window == frame_)
        return;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        break;
    default:
        return; // menus, tool tips and the like stack themselves
    }
    QWindow* handle = window->windowHandle();
    QWindow* viewHandle = view_->windowHandle();
    if (!handle || !viewHandle || handle->transientParent() == viewHandle)
        return;
    moved_.append(Moved{handle, handle->transientParent()});
    handle->setTransientParent(viewHandle);
}

void FullScreenStacking::FocusChanged(QWindow* focused) {
    if (!view_ || !frame_ || !focused || focused != frame_->windowHandle())
        return;
    // Once the events of the step that activated the frame are done, so it does not win.
    QTimer::singleShot(0, view_, [view = view_] {
        if (view && view->isVisible() && !QApplication::activeModalWidget()) {
            view->raise();
            view->activateWindow();
            if (QWidget* proxy = view->focusProxy())
                proxy->setFocus();
        }
    });
}
