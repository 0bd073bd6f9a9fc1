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

    // Starts the record "<name>.journal": its base is made from source first (a hard link to
    // the file, or a copy where no link can be made; moveSource: the file is an earlier
    // record's base and is renamed instead), the header is completed with the base's identity,
    // then header and body are written and synced. removeAfter names an earlier record's
    // journal to delete once this one is on disk.
    struct StartJob {
        std::string Name;
        JournalHeader Header;
        std::string Source;
        bool MoveSource = false;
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
    std::thread thread_;
};

} // namespace dz::recovery
