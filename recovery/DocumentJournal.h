#pragma once
// The recovery record of one plain-text document: every change of its text area after the
// last clean point (loaded, saved, created) goes into a journal against the text as it was
// then (its base: the file it was loaded from, kept by a hard link or a copy, or the empty
// text). Edits are gathered in memory and handed to the writer thread about a second after
// the first of them, so typing never waits for the disk and at most ~2 s of work is lost.

#include "platform/files/TextCodec.h"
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

    DocumentJournal(std::shared_ptr<RecoveryService> service, DocumentText text, QObject* parent);
    // The document is discarded with its window: so is its record.
    ~DocumentJournal() override;

    // The program is about to replace the text itself (loading a file): the change is not an
    // edit. Loaded makes the file the base; LoadFailed keeps the base there was (a failed load
    // leaves the text as it was).
    void BeginLoad();
    void Loaded(const QString& path, TextEncoding encoding);
    void LoadFailed();
    // The text was written to path: the record goes, and the file is the new base.
    void Saved(const QString& path, TextEncoding encoding);
    // The text was recovered from record (it is set already): the record is carried over to
    // this run, its edits kept, so it survives another crash before the next edit.
    void Adopt(const RecoveryService::Record& record);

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
        TextEncoding Encoding = TextEncoding::Utf8;
        int64_t Length = 0;
    };
    void SetBase(const QString& path, TextEncoding encoding);
    void Drop();

    std::shared_ptr<RecoveryService> service_;
    DocumentText text_;
    QTimer timer_;
    Base base_;
    Base saved_; // the base before a load began
    bool loading_ = false;
    bool started_ = false; // the record exists (or its start was handed to the writer)
    std::string name_;
    std::vector<Edit> pending_;
};

} // namespace dz::recovery
