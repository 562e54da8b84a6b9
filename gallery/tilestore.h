#pragma once

#include "gallery/thumbnail.h"
#include "signlib/regularfile.h"

#include <QByteArray>
#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace storage {
struct Error;
}

namespace gallery {

// Finished tiles kept on disk across runs, in an SQLite database in the user's cache folder.
// A tile is found by its file's path and stamp (size, modification and change times, inode,
// device), its look and the version of the tile format, so that neither a changed file nor a
// program whose tiles come out differently ever reads an old tile. Each lookup is one read
// transaction; changes are queued and written in one transaction each by a thread of the
// store's own. Beyond its size limit the tiles used longest ago go first.
// Nothing that goes wrong here stops the program or shows anything: a store that cannot be
// opened or written is done without, a corrupt one is set aside and made anew, and one that
// another program holds locked is done without until it is free. Other copies of
// the program may use the same store at the same time.
// The store's folder is the user's alone (mode 0700; one of another user is not used), a link at
// its path is not followed, and a file there that is not the program's store is set aside and
// never changed.
class TileStore
{
public:
    static constexpr std::int64_t DefaultLimit = std::int64_t(256) << 20;

    // tiles.sqlite in the program's folder under the user's cache folder
    // ($XDG_CACHE_HOME or ~/.cache); empty when the system names none.
    static std::string defaultPath();

    // Opens the store in the background; lookups wait for that.
    explicit TileStore(std::string path = defaultPath(), std::int64_t limit = DefaultLimit);
    // Writes what is queued first.
    ~TileStore();

    TileStore(const TileStore &) = delete;
    TileStore &operator=(const TileStore &) = delete;

    struct Request
    {
        std::string path;
        signlib::FileStamp stamp;
    };

    // The packed tile (see packTile) stored for each request, empty where none is stored for that
    // very version of the file, or where the store cannot be read.
    std::vector<QByteArray> find(const std::vector<Request> &requests, const TileLook &look);

    struct Changes
    {
        TileLook look;
        std::vector<std::pair<Request, QImage>> added;
        // Tiles just found, which so become the most recently used.
        std::vector<std::string> used;
        // Files whose tile of this look is no more use: no longer pictures.
        std::vector<std::string> stale;
        // Files that no longer exist: every tile of theirs goes.
        std::vector<std::string> vanished;
        // The files of a whole gallery: the tiles of other files in their folders go when
        // those files no longer exist.
        std::vector<std::string> listed;
    };

    // Queued, then packed and written in one transaction, off the calling thread.
    void write(Changes changes);
    // Waits until everything queued so far is written or given up.
    void flush();

    // For tests and benchmarks: whether the store could be opened, and how many tiles it
    // holds (-1 when it cannot tell).
    bool isAvailable();
    std::int64_t tileCount();
    const std::string &path() const { return m_path; }

private:
    struct Connections;

    void run();
    void open();
    void close();
    void recover();
    // False when the store turned out corrupt.
    bool writeChanges(std::vector<Changes> &batch);
    void noteFailure(const storage::Error &failure);

    const std::string m_path;
    const std::int64_t m_limit;

    // Guards the reader connection; the writer connection belongs to the store's thread.
    std::mutex m_readMutex;
    std::unique_ptr<Connections> m_db;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_opened = false;
    // The store's thread alone: another program held the store locked when it was opened.
    bool m_lockedAtOpening = false;
    bool m_broken = false;
    bool m_writing = false;
    bool m_stop = false;
    std::vector<Changes> m_queue;
    std::thread m_thread;
};

} // namespace gallery
