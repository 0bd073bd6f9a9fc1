// TForm1: Create, Open, Save, Save as and the save question.

#include "padmulti/Unit1.h"

#include "padmulti/Unit4.h"
#include "platform/base/Errors.h"
#include "platform/app/Application.h"
#include "platform/files/FileIO.h"
#include "platform/files/FileIOPaths.h"
#include "platform/base/TextCodec.h"
#include "platform/text/edit/TMemo.h"
#include "presets/Presets.h"
#include "recovery/DocumentJournal.h"
#include "shared/FileCommands.h"
#include "shared/SaveChecks.h"

#include <QMdiArea>
#include <algorithm>

namespace {

// The text is taken and encoded this many characters at a time, so a save adds only a few
// pieces to the memory in use, whatever the document's size.
constexpr int SavePiece = 1 << 21;

// Whether every character of the memo's text has a Windows-1251 byte.
bool MemoFitsWindows1251(const dz::TMemo& memo) {
    const int length = memo.TextLength();
    // Steps of at most what is left: a text near the capacity has no room past its end.
    for (int at = 0; at < length; at += std::min(SavePiece, length - at)) {
        const bool fits = dz::FitsWindows1251(memo.TextRange(at, SavePiece));
        memo.UnloadRange(at, SavePiece);
        if (!fits)
            return false;
    }
    return true;
}

// Writes the text exactly as it stands (CR LF between lines, nothing added) in the encoding
// the document was read in, through the safe writer: a failed save leaves the file as it was.
// Over the document's own file, another program's change since it was read or written is
// asked about first (No: EAbort, nothing written).
void SaveMemoToFile(QWidget* parent, TForm4& document, const QString& fileName) {
    if (fileName == document.FileName) {
        dz::ConfirmSaveOverChangedFile(parent, fileName, document.DiskIdentity);
        if (document.NotTextFile)
            dz::ConfirmSaveOfNotTextFile(parent, fileName);
    }
    const dz::TMemo& memo = *document.Memo1;
    dz::TextEncoding used = document.Encoding;
    if (used == dz::TextEncoding::Windows1251 && !MemoFitsWindows1251(memo))
        used = dz::TextEncoding::Utf8; // no character is ever lost
    dz::TextEncoder encoder(used);
    const int length = memo.TextLength();
    int at = 0;
    bool finished = false;
    // Two buffers in turn: the writer writes one while the next is made.
    std::string pieces[2];
    int turn = 0;
    document.DiskIdentity = dz::WriteFileSafely(dz::NativePath(fileName), [&]() -> std::string_view {
        std::string& out = pieces[turn ^= 1];
        out.clear();
        while (out.empty() && !finished) {
            if (at < length) {
                memo.EncodeRange(at, SavePiece, encoder, out);
                memo.UnloadRange(at, SavePiece);
                at += std::min(SavePiece, length - at);
            } else {
                encoder.Finish(out);
                finished = true;
            }
        }
        return out;
    });
    // A character the file's single-byte encoding cannot hold made it UTF-8; later saves
    // keep to what the file now is, and it now holds the text as written.
    document.Encoding = used;
    document.NotTextFile = false;
    if (document.Journal)
        document.Journal->Saved(fileName, used);
}

} // namespace

void TForm1::Create1Click() {
    TForm4* document = CreateDocument();
    document->showMaximized();
    document->FileName = Untitled;
    document->SetCaption(Untitled);
    ApplyPresets(*document);
    ApplyWordWrapMark();
    document->Memo1->SetModified(false);
}

void TForm1::Open1Click() {
    std::optional<QString> chosen = dz::Dialogs().OpenFile(this, OpenDialog1);
    if (!chosen)
        return;
    *chosen = dz::PathFromDialog(*chosen);
    OpenDialog1.FileName = *chosen;
    OpenDialog1.InitialDir = dz::NativeFolderOf(*chosen);
    OpenDocument(*chosen);
}

void TForm1::OpenDocument(const QString& fullPath) {
    // The new window takes over the maximised state of the active one, which the area then
    // shows restored: a load that does not happen gives it back.
    const QPointer<TForm4> previous = ActiveDocument();
    const bool previousMaximised = previous && previous->isMaximized();
    TForm4* document = CreateDocument();
    // Named at once: a slow read shows its progress over this window.
    document->SetCaption(DisplayName(fullPath));
    try {
        document->LoadFile(fullPath);
    } catch (...) {
        // A file that cannot be loaded, or a slow read the user cancelled: the window goes,
        // and the frame is left as it was before the command.
        document->Memo1->SetModified(false);
        delete document;
        if (previous) {
            ClientArea->setActiveSubWindow(previous);
            if (previousMaximised && !previous->isMaximized())
                previous->showMaximized();
        }
        throw;
    }
    document->FileName = fullPath;
    document->SetCaption(DisplayName(fullPath));
    document->Memo1->SetReadOnly(false); // the dialog's read-only box is hidden: never ticked
    ApplyPresets(*document);
    document->Memo1->SetModified(false);
    ApplyWordWrapMark();
    if (document->NotTextFile)
        dz::ReportNotTextFile(this, fullPath);
}

void TForm1::OpenDocuments(const QStringList& fullPaths) {
    for (const QString& path : fullPaths)
        dz::TApplication::Guard([&] { OpenDocument(path); });
}

void TForm1::Save1Click() {
    if (TForm4* document = ActiveDocument())
        Save(*document);
}

void TForm1::Saveas1Click() {
    if (TForm4* document = ActiveDocument())
        SaveAs(*document);
}

void TForm1::Save(TForm4& document) {
    if (document.FileName != Untitled) {
        SaveMemoToFile(this, document, document.FileName);
        document.Memo1->SetModified(false);
        return;
    }
    SaveAs(document);
}

bool TForm1::SaveAs(TForm4& document) {
    // The dialog proposes the document's own name, so it never suggests another document's.
    dz::FileDialogOptions options = SaveDialog1;
    if (document.FileName != Untitled) {
        options.InitialDir = dz::NativeFolderOf(document.FileName);
        options.FileName = document.FileName;
    } else {
        options.FileName.clear();
    }
    std::optional<QString> chosen = dz::Dialogs().SaveFile(this, options);
    if (!chosen)
        return false;
    *chosen = dz::PathFromDialog(*chosen);
    const QString fileName =
        QString::fromStdU16String(dz::SaveAsFileName(chosen->toStdU16String()));
    SaveMemoToFile(this, document, fileName);
    SaveDialog1.InitialDir = dz::NativeFolderOf(fileName);
    SaveDialog1.FileName = fileName;
    document.FileName = fileName;
    document.SetCaption(DisplayName(fileName));
    document.Memo1->SetModified(false);
    return true;
}

void TForm1::AskToSave(TForm4& document) {
    if (!document.Memo1->Modified())
        return;
    // The question does not name the document: show which one it is about.
    ClientArea->setActiveSubWindow(&document);
    const char* question = dz::SaveQuestionText(dz::Presets.Language);
    switch (dz::Dialogs().Confirm(this, QString::fromUtf8(question))) {
    case dz::TModalResult::mrYes:
        if (document.FileName != Untitled)
            Save(document);
        else if (!SaveAs(document))
            dz::Abort(); // the Save-as dialog cancelled: keep the document, stop the close
        return;
    case dz::TModalResult::mrNo:
        return;
    default:
        dz::Abort();
    }
}

void TForm1::ReportInterruptedSaves() { dz::ReportInterruptedSaves(this, std::exchange(interruptedSaves_, {})); }
