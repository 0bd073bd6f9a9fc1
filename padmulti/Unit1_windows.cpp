// TForm1: how the document windows take turns: Ctrl+F6 (and Ctrl+Shift+F6) beside the MDI
// area's own Ctrl+Tab, and the document used before a closed one becoming active again.

#include "padmulti/Unit1.h"

#include "padmulti/Unit4.h"

#include <QEvent>
#include <QMdiArea>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

namespace {

// Watches the documents' closes: the area would otherwise activate whichever window lies
// on top, not the one the user came from.
class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(TForm1& frame) : QObject(&frame), frame_(frame) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close)
            return false;
        auto* closing = qobject_cast<TForm4*>(watched);
        if (!closing || frame_.ActiveDocument() != closing)
            return false;
        QList<QPointer<TForm4>> before;
        for (TForm4* document : frame_.Documents())
            if (document != closing)
                before.append(document);
        QPointer<TForm4> closed = closing;
        // Once the close is over; a refused close leaves the document where it was.
        QTimer::singleShot(0, &frame_, [this, before, closed] {
            if (closed && frame_.Documents().contains(closed.data()))
                return;
            for (const QPointer<TForm4>& document : before)
                if (document && frame_.Documents().contains(document.data())) {
                    frame_.ClientArea->setActiveSubWindow(document);
                    return;
                }
        });
        return false;
    }

private:
    TForm1& frame_;
};

} // namespace

void TForm1::SetUpDocumentSwitching() {
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6), this);
    connect(next, &QShortcut::activated, ClientArea, &QMdiArea::activateNextSubWindow);
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), this);
    connect(previous, &QShortcut::activated, ClientArea, &QMdiArea::activatePreviousSubWindow);
    documentCloseWatcher_ = new CloseWatcher(*this);
}
