/*
 * Keeps one run's session lock and writer thread, and recovers what ended runs left behind. The
 * constructor must get the folder and the lock before it makes the writer; a null writer_ means
 * the service is off. At start-up FindLeftRecords claims ended sessions and parses their journals,
 * then RebuildText or RichBase turns a record into its text or bytes. The caller discards a record
 * or leaves it, and ReleaseClaims cleans up and frees the locks, whose descriptors claims_ holds
 * in between.
 */
#include "recovery/RecoveryService.h"

#include "platform/files/FileIO.h"
#include "platform/files/FileIOPaths.h"
#include "platform/text/TextLoader.h"
#include "recovery/RecoveryFolder.h"

#include <QDateTime>
#include <QMetaObject>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dz::recovery {

namespace {

int64_t MtimeNs(const struct stat& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Reads a file of the folder: a regular file only (a link, a pipe or a device is refused
// without waiting on it), of at most maxBytes, and, when expected is not negative, of exactly
// that size and modification time.
bool ReadPlainFile(const std::string& path, std::string& bytes, int64_t maxBytes, int64_t size = -1,
                   int64_t mtimeNs = -1) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Type, size and time are taken from the open descriptor, so they describe the very file that
    // is read even if the name is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes &&
              (size < 0 || (st.st_size == size && MtimeNs(st) == mtimeNs));
    if (ok) {
        bytes.resize(size_t(st.st_size));
        ok = dz::ReadUpTo(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    ::close(fd);
    return ok;
}

// A name taken from a record may only name a file of the folder: no separator, no "." or
// "..", nothing hidden, printable ASCII.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.size() > 200)
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

// Opens the lock file of a session for claiming it: a regular file of the folder only.
int OpenLock(const std::string& path) {
    // O_CREAT matters: a run that ended normally removes its lock file, but the records it kept
    // must still be claimable at a later start.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int64_t RecoveryService::NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

RecoveryService::RecoveryService(std::string program, DocumentKind kind)
    : program_(std::move(program)), kind_(kind), folder_(RecoveryFolderPath()) {
    // The random part tells runs apart when the system reuses a process id. A name looks like
    // padmulti-4711-9f3c2a.
    session_ = program_ + "-" + std::to_string(::getpid()) + "-" +
               QString::number(QRandomGenerator::global()->generate(), 16).toStdString();
    // The signal may come from the worker thread; the queued connection moves the slot to this
    // object's thread and out of the emitting call.
    connect(this, &RecoveryService::WriteFailed, this, &RecoveryService::OnWriteFailed, Qt::QueuedConnection);
    // Returning here leaves writer_ null, which On(), FindLeftRecords and NoteChangeWhileOff test.
    if ((setupError_ = MakeRecoveryFolder(folder_)) != 0)
        return;
    lockFd_ = ::open(PathOf(session_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        setupError_ = errno ? errno : EIO;
        return;
    }
    // Runs on the worker thread and uses this, so the destructor ends the writer before anything
    // else.
    writer_ = std::make_unique<JournalWriter>(folder_, [this](const std::string& what, int error) {
        emit WriteFailed(QString::fromStdString(what), error);
    });
}

RecoveryService::~RecoveryService() {
    writer_.reset(); // finishes the jobs given so far
    ReleaseClaims();
    if (lockFd_ >= 0) {
        ::unlink(PathOf(session_ + ".lock").c_str());
        ::close(lockFd_);
    }
}

// The number follows the last dash, where FindLeftRecords cuts to get the session back:
// padmulti-4711-9f3c2a-2 gives padmulti-4711-9f3c2a.
std::string RecoveryService::NewRecordName() { return session_ + "-" + std::to_string(++nextRecord_); }

void RecoveryService::NoteChangeWhileOff() {
    if (told_ || writer_ || noted_)
        return;
    // Set at once, while told_ waits for the queued slot; without it, a second change before the
    // slot runs would emit again.
    noted_ = true;
    // Told once the change is over: never from inside the text area's edit.
    const QString what = QString::fromStdString(lockFd_ < 0 ? folder_ : PathOf(session_ + ".lock"));
    emit WriteFailed(what, setupError_ ? setupError_ : EIO);
}

void RecoveryService::OnWriteFailed(const QString& what, int error) {
    if (told_)
        return;
    told_ = true;
    emit Disabled(what, error);
}

bool RecoveryService::Claim(const std::string& session) {
    if (session == session_)
        return false;
    // A second open of the same lock file would conflict with the lock this process already holds,
    // so a claimed session is answered from the map.
    if (claims_.count(session))
        return true;
    // The name may come from a record's header and becomes part of a path, so it is checked before
    // the lock file is opened or created.
    if (!IsPlainName(session))
        return false;
    const int fd = OpenLock(PathOf(session + ".lock"));
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd); // its program is running
        return false;
    }
    claims_[session] = fd;
    return true;
}

RecoveryService::Found RecoveryService::FindLeftRecords() {
    Found found;
    if (!writer_)
        return found;
    std::vector<std::string> names, sessions;
    if (DIR* dir = ::opendir(folder_.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string file = entry->d_name;
            // A ".journal.damaged" file matches neither ending, so it is not reported again.
            if (EndsWith(file, ".journal"))
                names.push_back(file.substr(0, file.size() - 8));
            else if (EndsWith(file, ".lock"))
                sessions.push_back(file.substr(0, file.size() - 5));
        }
        ::closedir(dir);
    }
    // Runs that ended with nothing to keep (killed before any edit was written) leave their
    // lock file behind: claimed here, it goes when the claims are let go.
    for (const std::string& session : sessions)
        Claim(session);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string bytes;
        Record record;
        record.Name = name;
        const bool read = ReadPlainFile(PathOf(name + ".journal"), bytes, MaxJournalBytes);
        record.Journal = ParseJournal(bytes);
        const JournalHeader& header = record.Journal.Header;
        // A base other than the record's own is refused: record x-1 may name x-1.base or none, but
        // not x-2.base.
        const bool plainNames = IsPlainName(header.Session) &&
                                (header.BaseName.empty() || header.BaseName == name + ".base");
        if (!read || !record.Journal.HeaderOk || !plainNames) {
            // Whose it is cannot be told from a damaged header: the name starts with the
            // session, which must have ended.
            const size_t dash = name.rfind('-');
            if (dash != std::string::npos && Claim(name.substr(0, dash)))
                found.Damaged.push_back(name);
            continue;
        }
        const JournalHeader& h = record.Journal.Header;
        if (h.Program != program_ || h.Kind != kind_ || !Claim(h.Session))
            continue;
        // An untitled document has no file to compare; a file that is gone counts as changed.
        if (!h.Path.empty()) {
            struct stat st {};
            record.FileChanged = ::stat(h.Path.c_str(), &st) != 0 || st.st_size != h.FileSize ||
                                 MtimeNs(st) != h.FileMtimeNs;
        }
        found.Records.push_back(std::move(record));
    }
    std::stable_sort(found.Records.begin(), found.Records.end(), [](const Record& a, const Record& b) {
        return a.Journal.Header.Created < b.Journal.Header.Created;
    });
    return found;
}

// text is complete only with None: after Damaged it holds the base with the edits before the first
// misfit.
RecoveryFailure RecoveryService::RebuildText(const Record& record, std::u16string& text) const {
    const JournalHeader& h = record.Journal.Header;
    text.clear();
    if (h.BaseSize < 0) {
        return RecoveryFailure::BaseChanged;
    }
    if (!h.BaseName.empty()) {
        const std::string base = PathOf(h.BaseName);
        struct stat st {};
        // lstat looks at a link itself, so a link in place of the base is refused. Size and time
        // must match because edit positions only make sense in the text they were made on.
        if (::lstat(base.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != h.BaseSize ||
            MtimeNs(st) != h.BaseMtimeNs)
            return RecoveryFailure::BaseChanged;
        try {
            text = LoadTextFile(dz::PathFromNative(base)).Text.Text();
        } catch (...) {
            return RecoveryFailure::BaseChanged;
        }
    }
    // Counts UTF-16 units after decoding; without a base file the text is empty, so BaseLength
    // must be 0.
    if (static_cast<int64_t>(text.size()) != h.BaseLength) {
        return RecoveryFailure::BaseChanged;
    }
    if (ApplyEdits(text, record.Journal.Edits) != record.Journal.Edits.size()) {
        return RecoveryFailure::Damaged;
    }
    return RecoveryFailure::None;
}

RecoveryFailure RecoveryService::RichBase(const Record& record, std::string& bytes) const {
    bytes.clear();
    // Each snapshot replaces the whole document, so the last one is enough and the base is not
    // read.
    if (!record.Journal.Snapshots.empty()) {
        bytes = record.Journal.Snapshots.back().Bytes;
        return RecoveryFailure::None;
    }
    const JournalHeader& h = record.Journal.Header;
    if (h.BaseSize < 0)
        return RecoveryFailure::BaseChanged;
    if (h.BaseName.empty())
        return RecoveryFailure::None; // the empty text
    return ReadPlainFile(PathOf(h.BaseName), bytes, MaxJournalBytes, h.BaseSize, h.BaseMtimeNs)
               ? RecoveryFailure::None
               : RecoveryFailure::BaseChanged;
}

// The journal goes first: stopped in between, this leaves a base without a journal, which
// ReleaseClaims treats as a stray, and not a journal without its base.
void RecoveryService::DiscardRecord(const Record& record) {
    ::unlink(PathOf(record.Name + ".journal").c_str());
    ::unlink(PathOf(record.Name + ".base").c_str());
}

// The new name no longer ends in ".journal", so FindLeftRecords skips it, while ReleaseClaims
// keeps the base beside it.
void RecoveryService::SetAsideDamaged(const std::string& name) {
    ::rename(PathOf(name + ".journal").c_str(), PathOf(name + ".journal.damaged").c_str());
}

void RecoveryService::ReleaseClaims() {
    // A session with no journal left needs no lock file.
    std::vector<std::string> journals;
    if (DIR* dir = ::opendir(folder_.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (EndsWith(entry->d_name, ".journal"))
                journals.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    for (auto& [session, fd] : claims_) {
        const bool left = std::any_of(journals.begin(), journals.end(), [&](const std::string& j) {
            // The dash is part of the match, so session p-1-a does not take p-1-ab-1.journal for
            // its own.
            return j.compare(0, session.size() + 1, session + "-") == 0;
        });
        if (!left)
            ::unlink(PathOf(session + ".lock").c_str());
        // A base or a part written by a run killed before its journal was on disk.
        if (DIR* dir = ::opendir(folder_.c_str())) {
            // Names are gathered first so that the folder is not changed by these deletions while
            // it is being read.
            std::vector<std::string> strays;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string file = entry->d_name;
                if (file.compare(0, session.size() + 1, session + "-") != 0)
                    continue;
                // Cut at the first dot: p-1-a-2.base belongs to record p-1-a-2 and goes only when
                // that record has neither a journal nor a damaged one. The lock file p-1-a.lock
                // already fails the prefix test above.
                const size_t dot = file.find('.');
                const std::string record = file.substr(0, dot);
                if (dot != std::string::npos && file.compare(dot, std::string::npos, ".journal") != 0 &&
                    file.compare(dot, std::string::npos, ".journal.damaged") != 0 &&
                    std::find(journals.begin(), journals.end(), record + ".journal") == journals.end() &&
                    ::access(PathOf(record + ".journal.damaged").c_str(), F_OK) != 0)
                    strays.push_back(file);
            }
            ::closedir(dir);
            for (const std::string& file : strays)
                ::unlink(PathOf(file).c_str());
        }
        ::close(fd);
    }
    claims_.clear();
}

} // namespace dz::recovery
