#include "padmulti/Unit4.h"

#include "platform/app/Application.h"
#include "platform/base/Colors.h"
#include "platform/files/FileIOPaths.h"
#include "platform/text/edit/TMemo.h"
#include "platform/text/TextLoader.h"
#include "presets/Presets.h"
#include "recovery/DocumentJournal.h"
#include "shared/NonTextFiles.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <algorithm>

const QString Untitled = QStringLiteral("untitled");

QString DisplayName(const QString& path) {
    return dz::PathForDisplay(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

QString ExpandFileName(const QString& path) { return dz::AbsoluteNativePath(path); }

dz::TextEncoding LoadTextIntoMemo(dz::TMemo& memo, const QString& fullPath, dz::FileIdentity* identity) {
    // The loader stops as soon as the text outgrows what the text area can hold.
    dz::LoadedText loaded = dz::LoadTextFile(fullPath, memo.Capacity());
    if (identity)
        *identity = loaded.Identity;
    if (!memo.HoldsText(loaded.Text))
        memo.SetText(std::move(loaded.Text));
    return loaded.Encoding;
}

namespace {

// Face names longer than this are cut, as the platform's font requests cut them.
constexpr int MaxFaceNameLength = 31;
// A hand-edited presets file may ask for any size; beyond this no text is readable anyway.
constexpr int MaxFontPointSize = 1000;

QString FaceName(const std::string& bytes) {
    const dz::DecodedText decoded = dz::DecodeText(bytes);
    QString name = QString::fromStdU16String(decoded.Text);
    if (name.size() > MaxFaceNameLength) {
        int cut = MaxFaceNameLength;
        if (name.at(cut - 1).isHighSurrogate())
            --cut; // never leave half a character behind
        name.truncate(cut);
    }
    return name;
}

} // namespace

void ApplyPresets(dz::TMemo& memo) {
    const dz::TPresets& presets = dz::Presets;
    memo.SetFontColor(presets.TextColor);
    memo.SetColor(presets.BackColor);
    QFont font = memo.Font();
    // A size of zero or less leaves the platform's size, as a zero font height does.
    if (presets.FontSize > 0)
        font.setPointSize(std::min(presets.FontSize, MaxFontPointSize));
    const QString face = FaceName(presets.FontName);
    if (!face.isEmpty())
        font.setFamily(face);
    font.setFixedPitch(presets.FontPitch == dz::TFontPitch::fpFixed);
    memo.SetFont(font);
}

void ApplyPresets(TForm4& document) { ApplyPresets(*document.Memo1); }

TForm4::TForm4(QWidget* parent) : QMdiSubWindow(parent), Memo1(new dz::TMemo) {
    setWindowTitle(QStringLiteral("Form4"));
    resize(432, 335);
    // The text area takes the window's font until the presets are applied.
    Memo1->SetFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    Memo1->SetWordWrap(true);
    setWidget(Memo1);
    // Ctrl+F4 closes the document window on every desktop: added to the system menu's Close
    // beside the desktop's own close keys (a second action would make the keys ambiguous
    // where they are the same).
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    const QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    for (QAction* action : systemMenu() ? systemMenu()->actions() : QList<QAction*>()) {
        QList<QKeySequence> keys = action->shortcuts();
        if (keys.isEmpty() || keys != closeKeys || keys.contains(ctrlF4))
            continue;
        keys.append(ctrlF4);
        action->setShortcuts(keys);
    }
}

TForm4::~TForm4() = default;

void TForm4::LoadFile(const QString& fullPath) {
    if (!Journal) {
        Encoding = LoadTextIntoMemo(*Memo1, fullPath, &DiskIdentity);
        NotTextFile = IsNotTextFile(fullPath);
        return;
    }
    // The loaded text is no edit: it becomes the base the record's edits apply to.
    Journal->BeginLoad();
    try {
        Encoding = LoadTextIntoMemo(*Memo1, fullPath, &DiskIdentity);
    } catch (...) {
        Journal->LoadFailed();
        throw;
    }
    Journal->Loaded(fullPath, Encoding);
    NotTextFile = IsNotTextFile(fullPath);
}

bool TForm4::IsNotTextFile(const QString& fullPath) const {
    // Only a regular file is read again; what a pipe or a device gave is gone.
    return DiskIdentity.Known && dz::SaveWouldDamageFile(dz::NativePath(fullPath), Encoding);
}

void TForm4::FormCloseQuery() {
    if (OnCloseQuery)
        OnCloseQuery(*this);
}

void TForm4::FormClose() {
    // Released once its close has completed; the area forgets it at once.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TForm4::closeEvent(QCloseEvent* event) {
    if (!dz::TApplication::Guard([this] { FormCloseQuery(); })) {
        event->ignore();
        return;
    }
    FormClose();
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted())
        setAttribute(Qt::WA_DeleteOnClose, false);
}
