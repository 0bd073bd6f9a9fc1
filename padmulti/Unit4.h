#pragma once
// TForm4: a document window of the frame. Each one holds one document: its text area
// Memo1, the file it belongs to (FileName) and the encoding that file was read in.

#include "platform/files/FileIdentity.h"
#include "platform/base/TextCodec.h"

#include <QMdiSubWindow>
#include <QString>
#include <functional>

namespace dz {
class TMemo;
}
namespace dz::recovery {
class DocumentJournal;
}

// The file name and caption of a document that has no file yet.
extern const QString Untitled; // "untitled"

// The part of a path after its last separator: the whole path when it has none, empty
// when it ends with one; bytes of the name that are not UTF-8 shown as PathForDisplay does.
QString DisplayName(const QString& path);

// A path as given on a command line (its bytes carried as FileIOPaths.h says), completed
// against the current directory.
QString ExpandFileName(const QString& path);

// Loads a file into a text area: every byte is read (a zero byte and what follows it
// included), decoded, and each line break made CR LF. The text is replaced only when it
// differs. Returns the encoding the file was read in, and sets *identity to the file's as it
// was opened. On an error (EFOpenError, or EOutOfResources when the text area cannot hold it)
// the text area is left as it was.
dz::TextEncoding LoadTextIntoMemo(dz::TMemo& memo, const QString& fullPath, dz::FileIdentity* identity = nullptr);

// Gives a text area the stored appearance (font colour, background, size, name, pitch).
void ApplyPresets(dz::TMemo& memo);

class TForm4 : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    dz::TMemo* const Memo1;

    // Full path of the document's file, or Untitled. Bytes that are not UTF-8 are carried
    // as FileIOPaths.h says: reach the file through dz::NativePath only.
    QString FileName = Untitled;
    // What the file was read in; a save writes it back in the same encoding.
    dz::TextEncoding Encoding = dz::TextEncoding::Utf8;
    // The file as it was last read or written, so a save can tell when another program
    // changed it meanwhile (not Known: no file yet, or a pipe or device).
    dz::FileIdentity DiskIdentity;
    // The file is not text, and a save over it would damage it (a lone CR or LF byte written
    // as CR LF): the save asks first. Set by LoadFile, cleared once a save has written the text.
    bool NotTextFile = false;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // Loads the file into Memo1 and remembers its encoding; FileName is the caller's.
    void LoadFile(const QString& fullPath);

    // The document's recovery record, when the program keeps them (owned by Memo1).
    dz::recovery::DocumentJournal* Journal = nullptr;

    // The close question of this document, asked before the window closes and, for every
    // document in turn, before the frame closes. Refuses the close by throwing EAbort.
    void FormCloseQuery();
    // A document window that has closed is released.
    void FormClose();

    // Runs the save question; set by the frame that creates the window.
    std::function<void(TForm4&)> OnCloseQuery;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool IsNotTextFile(const QString& fullPath) const;
};

// Gives a document window the stored appearance.
void ApplyPresets(TForm4& document);
