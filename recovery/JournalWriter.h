#pragma once
// The worker thread that writes recovery records, so no disk access ever happens on the key
// press path. Jobs run in the order they were given. The first job that fails (full disk,
// unwritable folder) stops all writing for the rest of the run; the failure is handed to
// OnFailure once, on the worker thread.

#include "recovery/RecoveryJournal.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace dz::recovery {

class JournalWriter {
public:
    // what: a short description of the failed step; error: its errno.
    using FailureHandler = std::function<void(const std::string& what, int error)>;

    JournalWriter(std::string folder, FailureHandler onFailure);
    // Finishes the jobs given so far, then stops the thread.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    const std::string& Folder() const { return folder_; }

    // Makes the base "<name>.base" of a record to come: a copy of the open file (a reflink
    // where the file system shares blocks, else a copy in the kernel), taken when the document
    // was loaded or saved, so that whatever other programs do to the file later (append,
    // rewrite, replace, delete) the record's edits still have the text they apply to. The copy
    // counts only if the file still has the size and modification time it had when opened
    // (sizeBytes, mtimeNs). Takes the descriptor over.
    void MakeBase(const std::string& name, int fd, int64_t sizeBytes, int64_t mtimeNs);
    // Starts the record "<name>.journal": the header is completed with the base's identity
    // (the one MakeBase made, or linkBase: an earlier record's base, linked to this record's
    // name and removed with that record once this one is on disk), then header and body are
    // written and synced. removeAfter names an earlier record to delete then.
    struct StartJob {
        std::string Name;
        JournalHeader Header;
        std::string LinkBase;
        std::string Body;
        std::string RemoveAfter;
    };
    void Start(StartJob job);
    // Appends records to a started journal and syncs them.
    void Append(const std::string& name, std::string bytes);
    // Replaces the whole journal (header and records) at once: written beside it, synced,
    // renamed over it.
    void Rewrite(const std::string& name, std::string bytes);
    // Deletes a record: its journal and base.
    void Remove(const std::string& name);

    // Waits until every job given so far has run.
    void Wait();
    bool Failed() const;

private:
    void Run();
    void Fail(const std::string& what, int error);
    // Queues a write to the journal name; an error it returns turns the writer off.
    void QueueWrite(const std::string& name, std::function<int()> write);
    int DoMakeBase(const std::string& name, int fd, int64_t sizeBytes, int64_t mtimeNs);
    int DoStart(StartJob& job);
    int DoAppend(const std::string& name, const std::string& bytes);
    int DoRewrite(const std::string& name, const std::string& bytes);
    void DoRemove(const std::string& name);
    void Close(const std::string& name);
    std::string PathOf(const std::string& file) const { return folder_ + "/" + file; }

    const std::string folder_;
    FailureHandler onFailure_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false, stopping_ = false, failed_ = false;
    std::map<std::string, int> open_; // worker thread only: journals open for appending
    // Worker thread only: records whose base MakeBase made, and whether it is the file as
    // loaded or saved (false: the file changed before it could be copied).
    std::map<std::string, bool> bases_;
    std::thread thread_;
};

} // namespace dz::recovery
