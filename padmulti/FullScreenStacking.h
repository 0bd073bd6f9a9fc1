#pragma once
// Keeps the full-screen view's windows in order while the view is shown. The view stays on
// top of every window, so a dialog or message box that a menu shortcut opens from the frame
// behind it would open under it, out of sight, and the program would look frozen; and a
// document created or activated behind the view would take the keyboard from it. While
// running, every other window of the program that is shown (or already open) belongs to the
// view for the window manager, which stacks it in front of the view and gives the keyboard
// back to the view when it closes; and whenever the frame behind the view takes the keyboard,
// the view takes it back.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>

class QWidget;

class FullScreenStacking : public QObject {
    Q_OBJECT
public:
    // Starts keeping the program's windows in front of view, and the keyboard away from
    // frame, until Stop.
    void Start(QWidget* view, QWidget* frame);
    // Gives every window back to the window it belonged to.
    void Stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PutInFront(QWidget* window);
    void FocusChanged(QWindow* focused);

    QPointer<QWidget> view_, frame_;
    struct Moved {
        QPointer<QWindow> Window;
        QPointer<QWindow> Owner; // the window it belonged to before
    };
    QList<Moved> moved_;
    QMetaObject::Connection focus_;
};
