/*
 * Shows presses to a window's handlers by filtering the events of the whole application, since a
 * filter on the window alone would miss those sent to its controls.
 */
#include "platform/app/KeyPreview.h"

#include "platform/app/Application.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace dz {

TKeyPreview::TKeyPreview(QWidget* window, std::function<void(QKeyEvent*)> onKeyDown,
                         std::function<void(QMouseEvent*)> onMouseDown)
    : QObject(window), window_(window), onKeyDown_(std::move(onKeyDown)),
      onMouseDown_(std::move(onMouseDown)) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool TKeyPreview::IsFirstSightOnWindow(QObject* watched) const {
    // The window test must come first: FirstSightInDelivery answers true once per delivery, and
    // asking for a foreign receiver would use that up.
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_)
        return false;
    return TApplication::FirstSightInDelivery(this);
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (onKeyDown_ && IsFirstSightOnWindow(watched))
            TApplication::Guard([&] { onKeyDown_(static_cast<QKeyEvent*>(event)); });
        break;
    case QEvent::MouseButtonPress: // the second press of a double click comes as one too
        if (onMouseDown_ && IsFirstSightOnWindow(watched))
            TApplication::Guard([&] { onMouseDown_(static_cast<QMouseEvent*>(event)); });
        break;
    default:
        break;
    }
    // The press goes on to its control even after a handler has run.
    return false;
}

} // namespace dz
