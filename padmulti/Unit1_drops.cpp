// TForm1: files dragged from a file manager onto the frame open in document windows of their
// own, each as File > Open would open it.

#include "padmulti/Unit1.h"

#include "platform/app/FileDrops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() && dz::CarriesFiles(*event->mimeData()))
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() && dz::CarriesFiles(*event->mimeData()))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    if (!event->mimeData())
        return;
    const QStringList files = dz::DroppedFiles(*event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over: an error box must not keep the file manager waiting in
    // the middle of its drag.
    QTimer::singleShot(0, this, [this, files] { OpenDocuments(files); });
}
