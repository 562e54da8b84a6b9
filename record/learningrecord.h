#pragma once

#include "signlib/learning.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace storage {
class Database;
}

namespace record {

// The learning record's file, in the folder the program runs in.
inline constexpr char RecordFileName[] = "Lernstand.sqlite";

// The answers given in the program, kept in an SQLite file. Reading happens on the caller's
// thread; each answer is written in a short transaction of its own on a thread of the record,
// so that a busy file never holds up the window. Faults never end the program: a file that is
// damaged or not ours is set aside under a name of its own, never overwritten, and a new record
// starts; a file that cannot be written leaves a record that keeps nothing.
class LearningRecord
{
public:
    // Told once, on the record's thread, when the first write fails.
    using WriteFailed = std::function<void()>;

    explicit LearningRecord(std::string path, WriteFailed writeFailed = {});
    ~LearningRecord();

    LearningRecord(const LearningRecord &) = delete;
    LearningRecord &operator=(const LearningRecord &) = delete;

    const std::string &path() const { return m_path; }
    // False when the file could not be opened or made: nothing is kept.
    bool isAvailable() const;
    // Where opening put a damaged or foreign file aside; empty when it did not.
    const std::string &setAsidePath() const { return m_setAsidePath; }

    // Every answer kept, oldest first; what is queued is written first.
    std::vector<signlib::RecordedAnswer> answers();

    // Queues an answer for writing.
    void add(signlib::RecordedAnswer answer);
    // Waits until every queued answer is written or has failed.
    void flush();

    // Sets the file aside as a damaged one is, and starts a new record. Returns the old file's
    // new name, empty when there was none or it could not be moved.
    std::string startNew();

private:
    void open();
    void writeLoop();

    std::string m_path;
    std::string m_setAsidePath;
    WriteFailed m_writeFailed;
    bool m_failureTold = false;

    std::unique_ptr<storage::Database> m_db;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<signlib::RecordedAnswer> m_queue;
    bool m_writing = false;
    bool m_stop = false;
    std::thread m_writer;
};

// The name a damaged or foreign record is put aside under: path + ".defekt-2026-12-17", then
// "-2", "-3", ... where that name is taken. date is "2026-12-17".
std::string setAsideName(const std::string &path, const std::string &date);

// Renames path to setAsideName's next free name, never replacing a file; with it its journal
// files. Returns the new name, empty when it could not be moved.
std::string setAside(const std::string &path, const std::string &date);

} // namespace record
