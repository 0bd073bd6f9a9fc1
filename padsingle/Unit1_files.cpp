// TForm1: Create, Open, Save, Save as, Exit and the save question. Documents are read as RTF
// or, failing that, as plain text, and always written as RTF, whatever the file's name.

#include "padsingle/Unit1.h"

#include "platform/base/Errors.h"
#include "platform/files/DocumentFile.h"
#include "platform/files/FileIO.h"
#include "platform/files/FileIOPaths.h"
#include "platform/text/rich/RichRtf.h"
#include "platform/text/rich/TRichEdit.h"
#include "platform/text/rtf/RtfErrors.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/rtf/RtfWriter.h"
#include "recovery/DocumentJournal.h"
#include "shared/SaveChecks.h"


namespace padsingle {

namespace {

// The largest document file read: as many bytes as the area holds characters, so a device
// without end stops there.
constexpr size_t MaxDocumentBytes = size_t(dz::MaxRtfTextLength);

// The path as the failure texts quote it.
std::string Shown(const QString& path) { return dz::PathForDisplay(dz::AbsoluteNativePath(path)).toStdString(); }

// Reads a document file's bytes: a regular file where it lies, a pipe or a device off the
// window's thread and only up to the bound. "Cannot open file %s" when it cannot be opened,
// "Failed to Load Stream" when its contents cannot be read or are too large. identity is the
// file's as it was opened.
std::string ReadDocumentBytes(const QString& path, dz::FileIdentity& identity) {
    dz::ReadBound bound;
    bound.Limit = MaxDocumentBytes;
    const dz::OpenedDocument opened = dz::OpenDocumentFile(dz::NativePath(path), bound);
    if (opened.FailedAt == dz::FileStep::Open)
        throw dz::Exception("Cannot open file " + Shown(path));
    std::string bytes;
    if (!opened || opened.Size > MaxDocumentBytes || !opened.ReadAll(bytes))
        throw dz::ELoadStreamError();
    identity = opened.Identity;
    return bytes;
}

// Writes through the safe writer: "Cannot create file %s" when the file cannot be created
// or replaced, "Failed to Save Stream" when writing stops short (with where the old contents
// are kept, when a rewrite in place could not put them back). Returns the file's identity as
// written.
dz::FileIdentity WriteDocumentBytes(const QString& path, const QByteArray& bytes) {
    const dz::FileResult written =
        dz::TryWriteFileSafely(dz::NativePath(path), bytes.constData(), static_cast<size_t>(bytes.size()));
    if (written.FailedAt == dz::FileStep::Create)
        throw dz::Exception("Cannot create file " + Shown(path));
    if (!written.KeptCopy.empty())
        throw dz::Exception(std::string(dz::ESaveStreamError().what()) + ". The old contents of \"" + Shown(path) +
                            "\" are kept in \"" + written.KeptCopy + "\"");
    if (!written)
        throw dz::ESaveStreamError();
    return written.Written;
}

} // namespace

void TForm1::LoadDocument(const QString& fullPath) {
    // Read and parsed whole before the text area is touched, so a failure changes nothing.
    dz::RtfDocument document;
    dz::FileIdentity identity;
    {
        const std::string bytes = ReadDocumentBytes(fullPath, identity);
        document = dz::ReadRtf(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    // The loaded text is no edit: the file becomes the base the record's edits apply to.
    if (Journal)
        Journal->BeginLoad();
    dz::LoadRtfDocument(*memo1, document);
    memo1->SetMaxLength(dz::TRichEdit::Capacity);
    DiskIdentity = identity;
    if (Journal)
        Journal->Loaded(fullPath);
}

void TForm1::SaveDocument(const QString& path) {
    // Over the text's own file, another program's change since it was read or written is
    // asked about first (No: EAbort, nothing written).
    if (path == FileName)
        dz::ConfirmSaveOverChangedFile(this, path, DiskIdentity);
    DiskIdentity = WriteDocumentBytes(path, dz::WriteRtf(dz::SaveRtfDocument(*memo1)));
    if (Journal)
        Journal->Saved(path);
}

void TForm1::Create1Click() {
    if (memo1->Modified())
        AskToSave();
    if (Journal)
        Journal->BeginLoad();
    memo1->SetText({});
    memo1->SetModified(false);
    DiskIdentity = {};
    if (Journal)
        Journal->Loaded(Untitled);
    FileName = Untitled;
    setWindowTitle(CaptionFor(FileName));
}

void TForm1::Open1Click() {
    AskToSave();
    std::optional<QString> chosen = dz::Dialogs().OpenFile(this, OpenDialog1);
    if (!chosen)
        return;
    *chosen = dz::PathFromDialog(*chosen);
    OpenDialog1.FileName = *chosen;
    OpenDialog1.InitialDir = dz::NativeFolderOf(*chosen);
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
        options.InitialDir = dz::NativeFolderOf(FileName);
        options.FileName = FileName;
    }
    std::optional<QString> chosen = dz::Dialogs().SaveFile(this, options);
    if (!chosen)
        return false;
    *chosen = dz::PathFromDialog(*chosen);
    // Exactly the name chosen: no extension is added, and the dialog asked no question.
    SaveDocument(*chosen);
    SaveDialog1.InitialDir = dz::NativeFolderOf(*chosen);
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
