#pragma once
// The recovery record of a rich-text document: a snapshot of the whole document as RTF,
// taken about a second after a change and written by the writer thread (beside the record,
// synced, renamed over it). Rich documents are small and their changes include formatting,
// which an edit journal of the plain text would not carry; a snapshot stays right whatever
// the change was.

#include "recovery/RecoveryService.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace dz::recovery {

class SnapshotJournal : public QObject {
    Q_OBJECT
public:
    static constexpr int FlushDelayMs = 1000;

    // rtf gives the document's bytes when a snapshot is taken.
    SnapshotJournal(std::shared_ptr<RecoveryService> service, std::function<std::string()> rtf,
                    QObject* parent = nullptr);
    ~SnapshotJournal() override;

    // The user changed the document.
    void Changed();
    // The text belongs to path now (loaded or saved; empty or "untitled": no file), or was
    // replaced by the program (Create, Open): the record goes.
    void Clean(const QString& path);
    // The text was recovered from record (set already): a snapshot of it is kept under this
    // run at once, and the old record goes.
    void Adopt(const RecoveryService::Record& record);
    // Takes and hands over the pending snapshot now.
    void Flush();
    const std::string& RecordName() const { return name_; }

private:
    void Drop();

    std::shared_ptr<RecoveryService> service_;
    std::function<std::string()> rtf_;
    QTimer timer_;
    std::string path_;
    int64_t size_ = -1, mtimeNs_ = -1;
    bool dirty_ = false;
    std::string name_;
};

} // namespace dz::recovery
