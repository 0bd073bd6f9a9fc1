/*
 * Puts a mime object on the clipboard's selection that holds a callback in place of text, so a
 * later request reaches retrieveData, which calls the callback at that moment. Where the platform
 * has no selection, offering does nothing and reading gives an empty string.
 */
#include "platform/text/edit/PrimarySelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace dz {

namespace {

const QString PlainText = QStringLiteral("text/plain");

// The selection of one area, read when asked; empty once the area has gone.
class SelectionData : public QMimeData {
    Q_OBJECT
public:
    SelectionData(QObject* area, std::function<QString()> text) : area_(area), text_(std::move(text)) {}

    const QObject* Area() const { return area_; }

    QStringList formats() const override { return {PlainText}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == PlainText; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        // area_ turns null when the area is destroyed, so text_ is not called after that.
        if (mimeType != PlainText || !area_)
            return {};
        const QString text = text_();
        return type.id() == QMetaType::QByteArray ? QVariant(text.toUtf8()) : QVariant(text);
    }

private:
    QPointer<QObject> area_;
    std::function<QString()> text_;
};

} // namespace

bool PlatformHasPrimarySelection() { return QGuiApplication::clipboard()->supportsSelection(); }

void OfferPrimarySelection(QObject* area, std::function<QString()> selectedText) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    if (clipboard->ownsSelection()) {
        // ownsSelection speaks for the whole application, so the cast and the comparison of areas
        // tell whether this very area is the holder.
        const auto* held = qobject_cast<const SelectionData*>(clipboard->mimeData(QClipboard::Selection));
        if (held && held->Area() == area)
            return; // still this area's: its text is read when asked
    }
    // The clipboard takes ownership of the object and deletes the one it replaces.
    clipboard->setMimeData(new SelectionData(area, std::move(selectedText)), QClipboard::Selection);
}

QString PrimarySelectionText() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString();
}

} // namespace dz

#include "PrimarySelection.moc"
