#pragma once
// One running program's side of the recovery of unsaved work: the recovery folder, the lock
// that tells its records from those of programs that have ended, the writer thread, and the
// records found at start-up.
//
// Each run holds an exclusive flock on "<session>.lock" in the folder for as long as it runs;
// each record names its session. At start-up, records whose session lock can be taken belong
// to a program that ended without removing them (killed, crashed, power lost). Taking that lock
// also claims them: a second program starting at the same time cannot take it, so it never
// offers the same records.

#include "recovery/JournalWriter.h"
#include "recovery/RecoveryJournal.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dz::recovery {

// Why a record could not be turned back into its text.
enum class RecoveryFailure { None, BaseChanged, Damaged };

class RecoveryService : public QObject {
    Q_OBJECT
public:
    // Makes the folder and takes this run's lock. When either fails the service stays off;
    // the reason is signalled once (Disabled), when a document is first changed.
    RecoveryService(std::string program, DocumentKind kind);
    // Writes what is pending, then lets the lock go and removes it (records still present
    // are those kept on purpose: "Later").
    ~RecoveryService() override;

    bool On() const { return writer_ && !writer_->Failed(); }
    // The writer exists (it still removes records after a failed write).
    bool HasWriter() const { return writer_ != nullptr; }
    const std::string& Program() const { return program_; }
    DocumentKind Kind() const { return kind_; }
    const std::string& Session() const { return session_; }
    const std::string& Folder() const { return folder_; }
    JournalWriter& Writer() { return *writer_; }
    // A name for a new record of this run.
    std::string NewRecordName();
    // A document was changed while the service is off: tells why, once per run.
    void NoteChangeWhileOff();

    // --- records left by programs that have ended ---------------------------------------
    struct Record {
        std::string Name; // "<name>.journal" in the folder
        ParsedJournal Journal;
        bool FileChanged = false; // the document's file differs from when it was loaded/saved
    };
    struct Found {
        std::vector<Record> Records;     // of this program's kind, oldest first
        std::vector<std::string> Damaged; // journals that cannot be read
    };
    // The folder is the user's own but its contents are read as untrusted input: only regular
    // files (never links, pipes or devices) of at most this size are read, and a record whose
    // names are not plain names of its own files is damaged.
    static constexpr int64_t MaxJournalBytes = int64_t(4) << 30;
    // Finds and claims the records of ended runs.
    Found FindLeftRecords();
    // The text of a plain record (its base with its edits applied), or why not.
    RecoveryFailure RebuildText(const Record& record, std::u16string& text) const;
    // The bytes of a rich record's base (the RTF file as loaded or saved; empty for a text
    // that came from no file), to which its edits apply; a record of an older run that holds
    // snapshots gives its last one, with no edits to apply.
    RecoveryFailure RichBase(const Record& record, std::string& bytes) const;
    // Deletes a record for good (Discard, or once another record has taken its place).
    void DiscardRecord(const Record& record);
    // A damaged journal is renamed aside (".damaged") so it is reported once, and kept.
    void SetAsideDamaged(const std::string& name);
    // Lets go of the claimed locks (the records stay for a later start), and removes the
    // lock files of ended runs that have no records left.
    void ReleaseClaims();

    // Where the path of a record's document and base live, for messages and tests.
    std::string PathOf(const std::string& file) const { return folder_ + "/" + file; }

    static int64_t NowMs();

signals:
    // Records are no longer kept: writing failed (what: the file, error: its errno), or the
    // folder or lock could not be set up and a document was changed. Emitted once per run,
    // on the main thread.
    void Disabled(QString what, int error);
    // Writing failed (on the writer thread; delivered on the main thread).
    void WriteFailed(QString what, int error);

private:
    void OnWriteFailed(const QString& what, int error);
    bool Claim(const std::string& session);

    const std::string program_;
    const DocumentKind kind_;
    std::string folder_;
    std::string session_;
    int lockFd_ = -1;
    int setupError_ = 0;
    bool told_ = false;
    bool noted_ = false;
    int nextRecord_ = 0;
    std::map<std::string, int> claims_; // session -> its lock, held
    std::unique_ptr<JournalWriter> writer_;
};

} // namespace dz::recovery
