/*
 * Recognises drags that carry local files and hands their paths to a callback in place of the
 * widget. An event filter on the widget takes drag enter, move and drop events; those with a local
 * file are accepted and stopped there, and only the drop decodes the paths.
 */
#include "platform/app/FileDrops.h"

#include "platform/files/FileIOPaths.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace dz {

QStringList DroppedFiles(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        // The address spells the name's bytes in percent escapes; toLocalFile would read
        // bytes that are not UTF-8 as U+FFFD, which names no file.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // A local address with an empty path is skipped, so the list can be empty even where
        // CarriesFiles said true.
        if (!bytes.isEmpty())
            files.append(PathFromNative(bytes.toStdString()));
    }
    return files;
}

bool CarriesFiles(const QMimeData& data) {
    if (!data.hasUrls())
        return false;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            return true;
    return false;
}

namespace {

class FileDropTaker : public QObject {
public:
    FileDropTaker(QWidget* widget, std::function<void(const QStringList&)> open)
        : QObject(widget), open_(std::move(open)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        // Qt derives the enter and move events from QDropEvent, so one cast serves the three
        // types.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData() || !CarriesFiles(*drag->mimeData()))
            return QObject::eventFilter(watched, event);
        drag->acceptProposedAction();
        if (type == QEvent::Drop)
            open_(DroppedFiles(*drag->mimeData()));
        return true;
    }

private:
    std::function<void(const QStringList&)> open_;
};

} // namespace

void TakeFileDrops(QWidget* widget, std::function<void(const QStringList&)> open) {
    // The widget is the filter's parent and deletes it, which also bounds the life of open.
    widget->installEventFilter(new FileDropTaker(widget, std::move(open)));
}

} // namespace dz
