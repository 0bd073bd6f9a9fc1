#include "recovery/DocumentJournal.h"

#include "platform/files/FileIOPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz::recovery {

DocumentJournal::DocumentJournal(std::shared_ptr<RecoveryService> service, DocumentText text, QObject* parent,
                                 DocumentKind kind)
    : QObject(parent), service_(std::move(service)), text_(std::move(text)), kind_(kind) {
    timer_.setSingleShot(true);
    timer_.setInterval(FlushDelayMs);
    connect(&timer_, &QTimer::timeout, this, &DocumentJournal::Flush);
    base_.Length = text_.Length();
}

DocumentJournal::~DocumentJournal() { Drop(); }

void DocumentJournal::BeginLoad() {
    saved_ = base_;
    loading_ = true;
}

void DocumentJournal::Loaded(const QString& path, TextEncoding encoding) {
    loading_ = false;
    Drop();
    SetBase(path, encoding);
}

void DocumentJournal::LoadFailed() {
    loading_ = false;
    base_ = saved_;
}

void DocumentJournal::Saved(const QString& path, TextEncoding encoding) {
    Drop();
    SetBase(path, encoding);
}

void DocumentJournal::SetBase(const QString& path, TextEncoding encoding) {
    base_ = Base();
    base_.Encoding = encoding;
    base_.Length = text_.Length();
    if (path.isEmpty() || path == QLatin1String("untitled"))
        return;
    base_.Path = dz::NativePath(dz::AbsoluteNativePath(path));
    // Opened now, while it still is what was loaded or saved; the writer copies it from this
    // descriptor, so a replace or a delete afterwards cannot take it away.
    const int fd = ::open(base_.Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        base_.Path.clear(); // nothing to keep; a text loaded from nothing is empty
        return;
    }
    base_.Size = st.st_size;
    base_.MtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (!S_ISREG(st.st_mode) || !service_->On()) {
        ::close(fd); // a pipe or a device cannot be read again: its record cannot be rebuilt
        return;
    }
    name_ = service_->NewRecordName();
    base_.Copied = true;
    service_->Writer().MakeBase(name_, fd, base_.Size, base_.MtimeNs);
}

void DocumentJournal::Follow(const DocumentJournal& source) {
    loading_ = false;
    Drop();
    base_ = source.base_;
    base_.Copied = false;
    const bool atBase = !source.loading_ && !source.started_ && source.pending_.empty();
    if (atBase && base_.Path.empty() && !base_.Empty && base_.Length == 0)
        return; // the empty text, as a new document's
    if (atBase && source.base_.Copied) {
        // The file is opened now, while it still is what the document's base copied; its
        // copy is made only if the text is edited.
        const int fd = ::open(base_.Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == base_.Size &&
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == base_.MtimeNs) {
            heldFd_ = fd;
            return;
        }
        if (fd >= 0)
            ::close(fd);
    }
    base_.Empty = true;
    base_.Length = 0;
    whole_ = true;
}

void DocumentJournal::Edited(int start, int removed, int inserted) {
    if (loading_)
        return;
    if (!service_->On()) {
        service_->NoteChangeWhileOff();
        return;
    }
    const int64_t now = RecoveryService::NowMs();
    if (whole_) {
        // The first edit of a text that stands on no base of its own: all of it, once.
        whole_ = false;
        Edit edit;
        edit.Time = now;
        edit.Inserted = text_.Range(0, text_.Length());
        pending_.push_back(std::move(edit));
        timer_.start();
        return;
    }
    if (heldFd_ >= 0) {
        name_ = service_->NewRecordName();
        base_.Copied = true;
        service_->Writer().MakeBase(name_, heldFd_, base_.Size, base_.MtimeNs);
        heldFd_ = -1;
    }
    // Typing goes on where the last insertion ended: one record for the run of it.
    if (removed == 0 && !pending_.empty()) {
        Edit& last = pending_.back();
        if (static_cast<int64_t>(last.Position) + int64_t(last.Inserted.size()) == start) {
            last.Inserted += text_.Range(start, inserted);
            last.Time = now;
            if (!timer_.isActive())
                timer_.start();
            return;
        }
    }
    Edit edit;
    edit.Time = now;
    edit.Position = static_cast<uint32_t>(start);
    edit.Removed = static_cast<uint32_t>(removed);
    if (inserted > 0)
        edit.Inserted = text_.Range(start, inserted);
    pending_.push_back(std::move(edit));
    if (!timer_.isActive())
        timer_.start();
}

void DocumentJournal::Flush() {
    timer_.stop();
    if (pending_.empty() || !service_->On())
        return;
    std::string body;
    for (const Edit& edit : pending_)
        body += EncodeEdit(edit);
    pending_.clear();
    if (started_) {
        service_->Writer().Append(name_, std::move(body));
        return;
    }
    JournalWriter::StartJob job;
    if (name_.empty())
        name_ = service_->NewRecordName();
    job.Name = name_;
    JournalHeader& h = job.Header;
    h.Program = service_->Program();
    h.Kind = kind_;
    h.Session = service_->Session();
    h.Path = base_.Path;
    h.FileSize = base_.Size;
    h.FileMtimeNs = base_.MtimeNs;
    h.Encoding = static_cast<uint8_t>(base_.Encoding);
    h.BaseLength = base_.Length;
    h.Created = RecoveryService::NowMs();
    if (!base_.Path.empty() && !base_.Copied && !base_.Empty)
        h.BaseSize = -1; // loaded from a pipe or a device: nothing to apply the edits to
    job.Body = std::move(body);
    service_->Writer().Start(std::move(job));
    started_ = true;
}

void DocumentJournal::Adopt(const RecoveryService::Record& record) {
    loading_ = false;
    Drop();
    const JournalHeader& old = record.Journal.Header;
    // The recovered text stands on the old base; edits from now on follow the old ones.
    base_ = Base();
    base_.Path = old.Path;
    base_.Size = old.FileSize;
    base_.MtimeNs = old.FileMtimeNs;
    base_.Copied = !old.BaseName.empty();
    base_.Encoding = static_cast<TextEncoding>(old.Encoding);
    base_.Length = old.BaseLength;
    if (!service_->On())
        return;
    JournalWriter::StartJob job;
    name_ = service_->NewRecordName();
    job.Name = name_;
    job.Header = old;
    job.Header.Session = service_->Session();
    if (!old.BaseName.empty())
        job.LinkBase = service_->PathOf(old.BaseName);
    for (const Edit& edit : record.Journal.Edits)
        job.Body += EncodeEdit(edit);
    job.RemoveAfter = record.Name;
    service_->Writer().Start(std::move(job));
    started_ = true;
}

void DocumentJournal::Drop() {
    timer_.stop();
    pending_.clear();
    if (heldFd_ >= 0)
        ::close(heldFd_);
    heldFd_ = -1;
    whole_ = false;
    // Removing goes on after a failed write: a record that stopped following the text must
    // never be offered as if it had.
    if (!name_.empty() && service_->HasWriter())
        service_->Writer().Remove(name_);
    started_ = false;
    name_.clear();
}

} // namespace dz::recovery
