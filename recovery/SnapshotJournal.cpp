/*
 * Turns change notices into a recovery record that holds the whole document. A change marks the
 * journal dirty and starts a one-shot timer; when it fires, a header and the RTF are encoded and
 * handed to the service's writer. Later snapshots reuse the record's name until the record is
 * dropped, and the next one then asks for a new name.
 */
#include "recovery/SnapshotJournal.h"

#include "platform/files/FileIOPaths.h"

#include <sys/stat.h>

namespace dz::recovery {

SnapshotJournal::SnapshotJournal(std::shared_ptr<RecoveryService> service,
                                 std::function<std::string()> rtf, QObject* parent)
    : QObject(parent), service_(std::move(service)), rtf_(std::move(rtf)) {
    timer_.setSingleShot(true);
    timer_.setInterval(FlushDelayMs);
    connect(&timer_, &QTimer::timeout, this, &SnapshotJournal::Flush);
}

SnapshotJournal::~SnapshotJournal() { Drop(); }

void SnapshotJournal::Changed() {
    if (!service_->On()) {
        service_->NoteChangeWhileOff();
        return;
    }
    dirty_ = true;
    // A running timer is left alone, so steady typing cannot keep pushing the snapshot back:
    // changes at 0 ms and 900 ms share the one taken at about 1000 ms.
    if (!timer_.isActive())
        timer_.start();
}

void SnapshotJournal::Clean(const QString& path) {
    Drop();
    path_.clear();
    // Both stay -1 when there is no file or stat fails, so an earlier file's values never reach a
    // later header.
    size_ = mtimeNs_ = -1;
    if (path.isEmpty() || path == QLatin1String("untitled"))
        return;
    path_ = dz::NativePath(dz::AbsoluteNativePath(path));
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        size_ = st.st_size;
        mtimeNs_ = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
}

void SnapshotJournal::Flush() {
    timer_.stop();
    if (!dirty_ || !service_->On())
        return;
    dirty_ = false;
    if (name_.empty())
        name_ = service_->NewRecordName();
    JournalHeader h;
    h.Program = service_->Program();
    h.Kind = DocumentKind::Rich;
    h.Session = service_->Session();
    h.Path = path_;
    h.FileSize = size_;
    h.FileMtimeNs = mtimeNs_;
    h.Created = RecoveryService::NowMs();
    service_->Writer().Rewrite(name_, EncodeHeader(h) + EncodeSnapshot({h.Created, rtf_()}));
}

void SnapshotJournal::Adopt(const RecoveryService::Record& record) {
    Drop();
    path_ = record.Journal.Header.Path;
    size_ = record.Journal.Header.FileSize;
    mtimeNs_ = record.Journal.Header.FileMtimeNs;
    if (!service_->On())
        return;
    // Flush writes nothing unless this is set. The new snapshot is handed over before the old
    // record's removal is asked for.
    dirty_ = true;
    Flush();
    service_->Writer().Remove(record.Name);
}

void SnapshotJournal::Drop() {
    timer_.stop();
    dirty_ = false;
    if (!name_.empty() && service_->On())
        service_->Writer().Remove(name_);
    name_.clear();
}

} // namespace dz::recovery
