#pragma once
// The recovery record of one document: every change of its text after the last clean point
// (loaded, saved, created) goes into a journal against the text as it was then. Its base is
// a copy of the file it was loaded from or saved to, made by the writer thread as soon as the
// file is loaded or saved (a reflink where the file system can, else a copy), so other
// programs may append to, rewrite, replace or delete the file afterwards and the record still
// rebuilds; a text that came from no file stands on the empty text. Edits are gathered in
// memory and handed to the writer thread about a second after the first of them, so typing
// never waits for the disk and at most ~2 s of work is lost.
//
// Plain documents journal the edit control's characters. Rich documents journal the plain
// text of their edits in the rich area's positions, against the RTF file: formatting is taken
// at the clean points, the characters of every edit since.

#include "platform/base/TextCodec.h"
#include "recovery/RecoveryService.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dz::recovery {

// What a journal reads of the document's text: its length, and a range of it.
struct DocumentText {
    std::function<int()> Length;
    std::function<std::u16string(int start, int count)> Range;
};

class DocumentJournal : public QObject {
    Q_OBJECT
public:
    // How long edits wait in memory before they are written and synced.
    static constexpr int FlushDelayMs = 1000;

    DocumentJournal(std::shared_ptr<RecoveryService> service, DocumentText text, QObject* parent,
                    DocumentKind kind = DocumentKind::Plain);
    // The document is discarded with its window: so is its record.
    ~DocumentJournal() override;

    // The program is about to replace the text itself (loading a file, a new empty text): the
    // change is not an edit. Loaded makes the file the base (an empty path or "untitled": the
    // empty text); LoadFailed keeps the base there was (a failed load leaves the text as it
    // was).
    void BeginLoad();
    void Loaded(const QString& path, TextEncoding encoding = TextEncoding::Utf8);
    void LoadFailed();
    // The text was written to path: the record goes, and the file is the new base.
    void Saved(const QString& path, TextEncoding encoding = TextEncoding::Utf8);
    // The text was recovered from record (it is set already): the record is carried over to
    // this run, its edits kept, so it survives another crash before the next edit.
    void Adopt(const RecoveryService::Record& record);

    // The text was just copied from source's document (a second view of it): this record
    // stands on source's base, and on the first edit it is started as source's would be.
    // Where source's document has changed since its base, or its base is no file that can be
    // read again, the first edit records the whole text instead. Until an edit nothing is
    // written.
    void Follow(const DocumentJournal& source);

    // The user replaced removed characters at start by inserted ones (the text holds them now).
    void Edited(int start, int removed, int inserted);
    // Hands the pending edits to the writer now.
    void Flush();
    // The record's name while one exists, else empty.
    const std::string& RecordName() const { return name_; }

private:
    struct Base {
        std::string Path; // native bytes; empty: the empty text
        int64_t Size = -1, MtimeNs = -1;
        bool Copied = false; // a copy is being made (false for a file that is no regular file)
        TextEncoding Encoding = TextEncoding::Utf8;
        int64_t Length = 0;
        bool Empty = false; // the base is the empty text, whatever Path names
    };
    void SetBase(const QString& path, TextEncoding encoding);
    void Drop();

    std::shared_ptr<RecoveryService> service_;
    DocumentText text_;
    const DocumentKind kind_;
    QTimer timer_;
    Base base_;
    Base saved_; // the base before a load began
    bool loading_ = false;
    bool started_ = false; // the journal exists (or its start was handed to the writer)
    std::string name_;     // the record's name, once it has a base or a journal
    std::vector<Edit> pending_;
    int heldFd_ = -1;    // Follow: the base file, copied at the first edit
    bool whole_ = false; // Follow: the first edit records the whole text
};

} // namespace dz::recovery
