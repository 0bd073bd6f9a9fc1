// TForm1: a file dragged from a file manager onto the window is opened as File > Open opens
// the file its dialog returns, the save question first. Of several files the first is taken.

#include "padsingle/Unit1.h"

#include "platform/app/Application.h"
#include "platform/app/FileDrops.h"
#include "platform/text/rich/TRichEdit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

namespace padsingle {

void TForm1::SetUpFileDrops() {
    setAcceptDrops(true);
    // The text area takes dropped text; dropped files are the window's. A drag goes to the
    // first widget under it that takes drops: the area's viewport, or the area itself.
    const auto open = [this](const QStringList& files) { OpenDroppedFiles(files); };
    dz::TakeFileDrops(memo1, open);
    dz::TakeFileDrops(memo1->viewport(), open);
}

void TForm1::OpenDroppedFiles(const QStringList& files) {
    if (files.isEmpty())
        return;
    // Opened once the drop is over: the save question must not keep the file manager waiting
    // in the middle of its drag.
    const QString file = files.first();
    QTimer::singleShot(0, this, dz::Guarded([this, file] {
                           AskToSave();
                           OpenDocument(file);
                       }));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() && dz::CarriesFiles(*event->mimeData()))
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() && dz::CarriesFiles(*event->mimeData()))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    if (!event->mimeData() || !dz::CarriesFiles(*event->mimeData()))
        return;
    event->acceptProposedAction();
    OpenDroppedFiles(dz::DroppedFiles(*event->mimeData()));
}

} // namespace padsingle
