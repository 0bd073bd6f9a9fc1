#pragma once
// Key preview of a window: its handlers see every key press and mouse press meant for the
// window or any control in it, exactly once each, before the control does.
//
// An input event that its receiver ignores travels on to the parents, and this filter sees it
// at each of them; Qt also reuses the addresses of events (they live on the stack), so a
// press cannot be recognised by its address. The application object tells the deliveries
// apart instead (TApplication::FirstSightInDelivery).

#include <QObject>
#include <functional>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace dz {

class TKeyPreview : public QObject {
public:
    // Watches the whole application from now on, for window; the handlers run in the guard.
    TKeyPreview(QWidget* window, std::function<void(QKeyEvent*)> onKeyDown,
                std::function<void(QMouseEvent*)> onMouseDown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsFirstSightOnWindow(QObject* watched) const;

    QWidget* const window_;
    const std::function<void(QKeyEvent*)> onKeyDown_;
    const std::function<void(QMouseEvent*)> onMouseDown_;
};

} // namespace dz
