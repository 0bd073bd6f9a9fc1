// TForm1: Create, Open, Save, Save as, Exit and the save question. Documents are read as RTF
// or, failing that, as plain text, and always written as RTF, whatever the file's name.

#include "padsingle/Unit1.h"

#include "platform/app/Errors.h"
#include "platform/files/FileIO.h"
#include "platform/text/rich/RichRtf.h"
#include "platform/text/rich/TRichEdit.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/rtf/RtfWriter.h"
#include "recovery/SnapshotJournal.h"

#include <QFile>
#include <QFileInfo>

namespace padsingle {

namespace {
// The folder a file dialog opens in for a path.
QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }
} // namespace

void TForm1::LoadDocument(const QString& fullPath) {
    // Read and parsed whole before the text area is touched, so a failure changes nothing.
    dz::RtfDocument document;
    {
        const std::string bytes = dz::ReadWholeFile(QFile::encodeName(fullPath).toStdString());
        document = dz::ReadRtf(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    dz::LoadRtfDocument(*memo1, document);
    memo1->SetMaxLength(dz::TRichEdit::Capacity);
    if (Journal)
        Journal->Clean(fullPath);
}

void TForm1::SaveDocument(const QString& path) {
    const QByteArray bytes = dz::WriteRtf(dz::SaveRtfDocument(*memo1));
    dz::WriteFileSafely(QFile::encodeName(path).toStdString(), bytes.constData(), static_cast<size_t>(bytes.size()));
    if (Journal)
        Journal->Clean(path);
}

void TForm1::Create1Click() {
    if (memo1->Modified())
        AskToSave();
    memo1->SetText({});
    memo1->SetModified(false);
    if (Journal)
        Journal->Clean(Untitled);
    FileName = Untitled;
    setWindowTitle(CaptionFor(FileName));
}

void TForm1::Open1Click() {
    AskToSave();
    const std::optional<QString> chosen = dz::Dialogs().OpenFile(this, OpenDialog1);
    if (!chosen)
        return;
    OpenDialog1.FileName = *chosen;
    OpenDialog1.InitialDir = FolderOf(*chosen);
    OpenDocument(*chosen);
}

void TForm1::OpenDocument(const QString& fullPath) {
    LoadDocument(fullPath);
    FileName = fullPath;
    setWindowTitle(CaptionFor(FileName));
    memo1->SetReadOnly(false); // the dialog's read-only box is hidden: never ticked
    memo1->SetModified(false);
}

void TForm1::Save1Click() {
    if (FileName != Untitled)
        SaveDocument(FileName);
    if (FileName == Untitled)
        SaveAs();
}

void TForm1::Saveas1Click() { SaveAs(); }

bool TForm1::SaveAs() {
    dz::FileDialogOptions options = SaveDialog1;
    if (FileName != Untitled) {
        options.InitialDir = FolderOf(FileName);
        options.FileName = FileName;
    }
    const std::optional<QString> chosen = dz::Dialogs().SaveFile(this, options);
    if (!chosen)
        return false;
    // Exactly the name chosen: no extension is added, and the dialog asked no question.
    SaveDocument(*chosen);
    SaveDialog1.InitialDir = FolderOf(*chosen);
    SaveDialog1.FileName = *chosen;
    FileName = *chosen;
    setWindowTitle(CaptionFor(FileName));
    return true;
}

void TForm1::Exit1Click() { close(); }

void TForm1::AskToSave() {
    if (!memo1->Modified())
        return;
    // English in both languages.
    switch (dz::Dialogs().Confirm(this, QStringLiteral("Do you want to save current file?"))) {
    case dz::TModalResult::mrYes:
        if (FileName != Untitled)
            SaveDocument(FileName);
        else if (!SaveAs())
            dz::Abort(); // Save as cancelled: the text is kept, the command or the close stops
        return;
    case dz::TModalResult::mrNo:
        return;
    default:
        dz::Abort();
    }
}

} // namespace padsingle
