#include "gallery/tilestore.h"

#include "gallery/thumbnail.h"

#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <unordered_set>

#include <sys/stat.h>

#include <jpeglib.h>
#include <sqlite3.h>
#include <zstd.h>

namespace gallery {

namespace {

namespace fs = std::filesystem;

// Raised whenever the tiles would come out differently for the same file: another sampling,
// frame or colour conversion. The decoder's version is part of the key too, as a libjpeg-turbo
// release may change pixels.
constexpr std::int64_t TileFormat = 1;
constexpr std::int64_t FormatKey = TileFormat * 100'000'000 + LIBJPEG_TURBO_VERSION_NUMBER;

// The layout of the database; a store of another layout is emptied and laid out anew.
constexpr int SchemaVersion = 1;

// A lookup holds up a gallery build and gives up soon; a write runs off the window's thread
// and may wait for another copy of the program to finish its own.
constexpr int ReaderBusyMs = 250;
constexpr int WriterBusyMs = 3000;

// zstd's fastest level packs a tile in a small part of what decoding it cost, and unpacks it
// at every level equally fast; higher ones gain next to nothing on tiles.
constexpr int CompressionLevel = 1;

struct StoreError
{
    int code;
};

bool isCorrupt(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void check(int code)
{
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
        throw StoreError{code};
}

void Exec(sqlite3 *db, const char *sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        const int code = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
        if (code != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            throw StoreError{code};
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }

    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_statement; }

    // True for a row, false when done.
    bool step()
    {
        const int code = sqlite3_step(m_statement);
        check(code);
        return code == SQLITE_ROW;
    }
    void reset() { sqlite3_reset(m_statement); }

    void bind(int index, std::int64_t value)
    {
        check(sqlite3_bind_int64(m_statement, index, sqlite3_int64(value)));
    }
    void bindReal(int index, double value)
    {
        check(sqlite3_bind_double(m_statement, index, value));
    }
    // Bound without a copy: the bytes must stay until the statement is reset.
    void bindBytes(int index, const void *data, std::size_t size)
    {
        check(sqlite3_bind_blob64(m_statement, index, size == 0 ? "" : data, sqlite3_uint64(size),
                                  SQLITE_STATIC));
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(m_statement, column); }

private:
    sqlite3_stmt *m_statement = nullptr;
};

std::int64_t pragmaValue(sqlite3 *db, const char *sql)
{
    Statement statement(db, sql);
    return statement.step() ? statement.integer(0) : 0;
}

// Binds path, tile size, ratio, frame and format as parameters 1 to 5.
void bindKey(Statement &statement, const std::string &path, const TileLook &look)
{
    // A file name is the file system's bytes, not necessarily text.
    statement.bindBytes(1, path.data(), path.size());
    statement.bind(2, look.tileSize);
    statement.bindReal(3, look.devicePixelRatio);
    statement.bind(4, std::int64_t(look.frameColor));
    statement.bind(5, FormatKey);
}

// Rolls back whatever the scope leaves unfinished, an error above all.
class Transaction
{
public:
    Transaction(sqlite3 *db, const char *begin) : m_db(db) { Exec(db, begin); }
    ~Transaction()
    {
        if (m_db != nullptr)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        Exec(m_db, "COMMIT");
        m_db = nullptr;
    }

private:
    sqlite3 *m_db;
};

const char *const CreateTable = "CREATE TABLE tiles ("
                                " path BLOB NOT NULL,"
                                " tile_size INTEGER NOT NULL,"
                                " ratio REAL NOT NULL,"
                                " frame INTEGER NOT NULL,"
                                " format INTEGER NOT NULL,"
                                " device INTEGER NOT NULL,"
                                " inode INTEGER NOT NULL,"
                                " size INTEGER NOT NULL,"
                                " modified INTEGER NOT NULL,"
                                " changed INTEGER NOT NULL,"
                                " used INTEGER NOT NULL,"
                                " pixels BLOB NOT NULL,"
                                " UNIQUE (path, tile_size, ratio, frame, format))";

void layOut(sqlite3 *db)
{
    if (pragmaValue(db, "PRAGMA user_version") == SchemaVersion)
        return;
    Transaction transaction(db, "BEGIN IMMEDIATE");
    // Another copy may have laid it out meanwhile.
    if (pragmaValue(db, "PRAGMA user_version") == SchemaVersion)
        return;
    Exec(db, "DROP TABLE IF EXISTS tiles");
    Exec(db, CreateTable);
    Exec(db, "CREATE INDEX tiles_by_use ON tiles (used)");
    Exec(db, ("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str());
    transaction.commit();
}

sqlite3 *openConnection(const std::string &path, int flags)
{
    sqlite3 *db = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw StoreError{code};
    }
    return db;
}

// A store that cannot be read is kept beside the new one for a look, one at a time.
void SetAside(const std::string &path)
{
    std::error_code error;
    fs::rename(path, path + ".corrupt", error);
    if (error)
        fs::remove(path, error);
    fs::remove(path + "-wal", error);
    fs::remove(path + "-shm", error);
}

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each write's time of use comes after every earlier one, whatever the clock does, so that the
// order of use is kept among quick writes and across copies of the program.
std::int64_t nextUse(sqlite3 *db)
{
    return std::max(nowMs(), pragmaValue(db, "SELECT max(used) FROM tiles") + 1);
}

// The bytes the tiles take in the file now, free pages not counted.
std::int64_t usedBytes(sqlite3 *db)
{
    return (pragmaValue(db, "PRAGMA page_count") - pragmaValue(db, "PRAGMA freelist_count")) *
           pragmaValue(db, "PRAGMA page_size");
}

// Drops the tiles used longest ago until the store is an eighth below its limit, so that it
// is not trimmed at every write. Returns whether it dropped any.
bool trim(sqlite3 *db, std::int64_t limit)
{
    std::int64_t used = usedBytes(db);
    if (used <= limit)
        return false;
    const std::int64_t target = limit - limit / 8;
    Statement oldest(db, "SELECT rowid, length(pixels) + length(path) FROM tiles "
                         "ORDER BY used, rowid");
    Statement drop(db, "DELETE FROM tiles WHERE rowid = ?1");
    bool dropped = false;
    while (used > target) {
        std::vector<std::int64_t> victims;
        std::int64_t freed = 0;
        while (freed < used - target && oldest.step()) {
            victims.push_back(oldest.integer(0));
            // A row costs a little more than its bytes: its key's index entry, page slack.
            freed += oldest.integer(1) + 128;
        }
        oldest.reset();
        if (victims.empty())
            break;
        for (const std::int64_t rowid : victims) {
            drop.bind(1, rowid);
            drop.step();
            drop.reset();
        }
        dropped = true;
        used = usedBytes(db);
    }
    return dropped;
}

// Only a file that is surely gone counts: a folder that cannot be searched just now, or a drive
// away for the moment, keeps its tiles.
bool isGone(const std::string &path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The tiles of files in the folders of a gallery's files that are not among them and are gone.
void dropVanishedInFolders(sqlite3 *db, const std::vector<std::string> &listed, Statement &forget)
{
    const std::unordered_set<std::string> known(listed.begin(), listed.end());
    std::set<std::string> folders;
    for (const std::string &path : listed) {
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            folders.insert(path.substr(0, slash + 1));
    }
    // Paths inside folder/ sort between "folder/" and "folder0", '0' following '/'.
    Statement inFolder(db, "SELECT path FROM tiles WHERE path > ?1 AND path < ?2");
    for (const std::string &folder : folders) {
        std::string end = folder;
        end.back() = '0';
        inFolder.bindBytes(1, folder.data(), folder.size());
        inFolder.bindBytes(2, end.data(), end.size());
        std::vector<std::string> gone;
        while (inFolder.step()) {
            const auto *bytes = static_cast<const char *>(sqlite3_column_blob(inFolder.get(), 0));
            const std::string path(bytes, std::size_t(sqlite3_column_bytes(inFolder.get(), 0)));
            if (known.count(path) == 0 && isGone(path))
                gone.push_back(path);
        }
        inFolder.reset();
        for (const std::string &path : gone) {
            forget.bindBytes(1, path.data(), path.size());
            forget.step();
            forget.reset();
        }
    }
}

} // namespace

struct TileStore::Connections
{
    sqlite3 *writer = nullptr;
    sqlite3 *reader = nullptr;
    std::unique_ptr<Statement> find;
};

std::string TileStore::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty())
        return {};
    return (folder + QStringLiteral("/tiles.sqlite")).toStdString();
}

TileStore::TileStore(std::string path, std::int64_t limit)
    : m_path(std::move(path)), m_limit(limit), m_db(std::make_unique<Connections>())
{
    m_thread = std::thread([this] { run(); });
}

TileStore::~TileStore()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TileStore::run()
{
    {
        const std::lock_guard read(m_readMutex);
        open();
    }
    std::unique_lock lock(m_mutex);
    m_opened = true;
    m_changed.notify_all();
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || m_broken || !m_queue.empty(); });
        if (m_queue.empty() && !m_broken && m_stop)
            break;
        std::vector<Changes> batch = std::exchange(m_queue, {});
        const bool broken = std::exchange(m_broken, false);
        m_writing = true;
        lock.unlock();
        try {
            if (broken)
                recover();
            // A store found corrupt while writing is made anew and written again.
            if (!batch.empty() && !writeChanges(batch)) {
                recover();
                writeChanges(batch);
            }
        } catch (...) {
            // Out of memory while packing: these tiles are not kept, nothing else happens.
        }
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
    lock.unlock();
    const std::lock_guard read(m_readMutex);
    close();
}

// With the reader's lock held.
void TileStore::open()
{
    if (m_path.empty())
        return;
    std::error_code error;
    fs::create_directories(fs::path(m_path).parent_path(), error);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            m_db->writer = openConnection(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            sqlite3_busy_timeout(m_db->writer, WriterBusyMs);
            // Only takes effect on a new, empty file; freed pages then go back to the system.
            Exec(m_db->writer, "PRAGMA auto_vacuum = INCREMENTAL");
            {
                // Readers and one writer at a time, across processes; a transaction cut short
                // by a killed process is simply not there.
                Statement journal(m_db->writer, "PRAGMA journal_mode = WAL");
                const bool wal =
                    journal.step() && std::strcmp(reinterpret_cast<const char *>(
                                                      sqlite3_column_text(journal.get(), 0)),
                                                  "wal") == 0;
                if (!wal)
                    throw StoreError{SQLITE_CANTOPEN};
            }
            Exec(m_db->writer, "PRAGMA synchronous = NORMAL");
            Exec(m_db->writer, "PRAGMA journal_size_limit = 4194304");
            layOut(m_db->writer);
            m_db->reader = openConnection(m_path, SQLITE_OPEN_READWRITE);
            sqlite3_busy_timeout(m_db->reader, ReaderBusyMs);
            m_db->find = std::make_unique<Statement>(
                m_db->reader, "SELECT device, inode, size, modified, changed, pixels FROM tiles "
                              "WHERE path = ?1 AND tile_size = ?2 AND ratio = ?3 AND frame = ?4 "
                              "AND format = ?5");
            return;
        } catch (const StoreError &failure) {
            close();
            if (!isCorrupt(failure.code) || attempt > 0)
                return;
            SetAside(m_path);
        }
    }
}

void TileStore::close()
{
    m_db->find.reset();
    sqlite3_close_v2(m_db->reader);
    sqlite3_close_v2(m_db->writer);
    m_db->reader = nullptr;
    m_db->writer = nullptr;
}

void TileStore::recover()
{
    const std::lock_guard read(m_readMutex);
    {
        // Whatever was found corrupt up to now was found in the file about to be set aside.
        const std::lock_guard lock(m_mutex);
        m_broken = false;
    }
    close();
    SetAside(m_path);
    open();
}

void TileStore::noteFailure(int code)
{
    if (!isCorrupt(code))
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_broken = true;
    }
    m_changed.notify_all();
}

std::vector<QByteArray> TileStore::find(const std::vector<Request> &requests, const TileLook &look)
{
    std::vector<QByteArray> found(requests.size());
    if (requests.empty())
        return found;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_opened; });
        if (m_broken)
            return found;
    }
    const std::lock_guard read(m_readMutex);
    if (m_db->reader == nullptr)
        return found;
    Statement &find = *m_db->find;
    try {
        Transaction transaction(m_db->reader, "BEGIN");
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const Request &request = requests[i];
            bindKey(find, request.path, look);
            if (find.step()) {
                const platform::FileStamp &stamp = request.stamp;
                const bool same = std::uint64_t(find.integer(0)) == stamp.device &&
                                  std::uint64_t(find.integer(1)) == stamp.inode &&
                                  find.integer(2) == stamp.size &&
                                  find.integer(3) == stamp.modifiedNs &&
                                  find.integer(4) == stamp.changedNs;
                if (same) {
                    const void *pixels = sqlite3_column_blob(find.get(), 5);
                    const int bytes = sqlite3_column_bytes(find.get(), 5);
                    if (pixels != nullptr && bytes > 0)
                        found[i] = QByteArray(static_cast<const char *>(pixels), bytes);
                }
            }
            find.reset();
        }
        transaction.commit();
    } catch (const StoreError &failure) {
        find.reset();
        noteFailure(failure.code);
        return std::vector<QByteArray>(requests.size());
    }
    return found;
}

void TileStore::write(Changes changes)
{
    if (changes.added.empty() && changes.used.empty() && changes.stale.empty() &&
        changes.vanished.empty() && changes.listed.empty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(changes));
    }
    m_changed.notify_all();
}

void TileStore::flush()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_opened && m_queue.empty() && !m_writing; });
}

bool TileStore::writeChanges(std::vector<Changes> &batch)
{
    if (m_db->writer == nullptr)
        return true;
    std::vector<std::vector<QByteArray>> packed(batch.size());
    for (std::size_t b = 0; b < batch.size(); ++b) {
        for (const auto &[request, tile] : batch[b].added)
            packed[b].push_back(pack(tile));
    }
    sqlite3 *db = m_db->writer;
    bool trimmed = false;
    try {
        Transaction transaction(db, "BEGIN IMMEDIATE");
        const std::int64_t now = nextUse(db);
        Statement forget(db, "DELETE FROM tiles WHERE path = ?1");
        Statement drop(db, "DELETE FROM tiles WHERE path = ?1 AND tile_size = ?2 AND ratio = ?3 "
                           "AND frame = ?4 AND format = ?5");
        Statement touch(db, "UPDATE tiles SET used = ?6 WHERE path = ?1 AND tile_size = ?2 "
                            "AND ratio = ?3 AND frame = ?4 AND format = ?5");
        Statement insert(db, "INSERT OR REPLACE INTO tiles (path, tile_size, ratio, frame, "
                             "format, device, inode, size, modified, changed, used, pixels) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        for (std::size_t b = 0; b < batch.size(); ++b) {
            const Changes &changes = batch[b];
            for (const std::string &path : changes.vanished) {
                if (!isGone(path))
                    continue;
                forget.bindBytes(1, path.data(), path.size());
                forget.step();
                forget.reset();
            }
            for (const std::string &path : changes.stale) {
                bindKey(drop, path, changes.look);
                drop.step();
                drop.reset();
            }
            for (const std::string &path : changes.used) {
                bindKey(touch, path, changes.look);
                touch.bind(6, now);
                touch.step();
                touch.reset();
            }
            for (std::size_t i = 0; i < changes.added.size(); ++i) {
                const QByteArray &pixels = packed[b][i];
                if (pixels.isEmpty())
                    continue;
                const Request &request = changes.added[i].first;
                bindKey(insert, request.path, changes.look);
                insert.bind(6, std::int64_t(request.stamp.device));
                insert.bind(7, std::int64_t(request.stamp.inode));
                insert.bind(8, request.stamp.size);
                insert.bind(9, request.stamp.modifiedNs);
                insert.bind(10, request.stamp.changedNs);
                insert.bind(11, now);
                insert.bindBytes(12, pixels.constData(), std::size_t(pixels.size()));
                insert.step();
                insert.reset();
            }
            dropVanishedInFolders(db, changes.listed, forget);
        }
        trimmed = trim(db, m_limit);
        transaction.commit();
    } catch (const StoreError &failure) {
        // A full disk, a folder made read-only, another copy holding the store too long: these
        // tiles are not kept.
        return !isCorrupt(failure.code);
    }
    if (trimmed)
        sqlite3_exec(db, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
    return true;
}

bool TileStore::isAvailable()
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_opened; });
    }
    const std::lock_guard read(m_readMutex);
    return m_db->reader != nullptr;
}

std::int64_t TileStore::tileCount()
{
    if (!isAvailable())
        return -1;
    const std::lock_guard read(m_readMutex);
    try {
        return pragmaValue(m_db->reader, "SELECT count(*) FROM tiles");
    } catch (const StoreError &failure) {
        noteFailure(failure.code);
        return -1;
    }
}

// Each row's bytes as differences from the pixel before, which flat colours and gradients
// turn into runs of small values; three bytes a pixel, the alpha being always opaque. zstd adds
// a checksum of its own, so that damaged bytes fail to unpack rather than show.
QByteArray TileStore::pack(const QImage &tile)
{
    if (tile.isNull() || tile.format() != QImage::Format_RGB32)
        return {};
    const int width = tile.width();
    const int height = tile.height();
    std::vector<unsigned char> filtered(std::size_t(width) * std::size_t(height) * 3);
    unsigned char *out = filtered.data();
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(tile.constScanLine(y));
        QRgb previous = 0;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = row[x];
            *out++ = static_cast<unsigned char>(qRed(pixel) - qRed(previous));
            *out++ = static_cast<unsigned char>(qGreen(pixel) - qGreen(previous));
            *out++ = static_cast<unsigned char>(qBlue(pixel) - qBlue(previous));
            previous = pixel;
        }
    }
    thread_local const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(
        ZSTD_createCCtx(), &ZSTD_freeCCtx);
    if (!context ||
        ZSTD_isError(
            ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, CompressionLevel)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1)))
        return {};
    QByteArray packed(qsizetype(ZSTD_compressBound(filtered.size())), Qt::Uninitialized);
    const std::size_t size = ZSTD_compress2(
        context.get(), packed.data(), std::size_t(packed.size()), filtered.data(), filtered.size());
    if (ZSTD_isError(size))
        return {};
    packed.resize(qsizetype(size));
    return packed;
}

QImage TileStore::unpack(const QByteArray &packed, const TileLook &look)
{
    const qreal ratio = std::max<qreal>(look.devicePixelRatio, 1.0);
    const int side = deviceTileSide(look.tileSize, ratio);
    if (packed.isEmpty() || side <= 0)
        return {};
    const std::size_t bytes = std::size_t(side) * std::size_t(side) * 3;
    // Only a tile of exactly this size will do.
    if (ZSTD_getFrameContentSize(packed.constData(), std::size_t(packed.size())) != bytes)
        return {};
    thread_local const std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(
        ZSTD_createDCtx(), &ZSTD_freeDCtx);
    std::vector<unsigned char> filtered(bytes);
    const std::size_t size =
        context ? ZSTD_decompressDCtx(context.get(), filtered.data(), bytes, packed.constData(),
                                      std::size_t(packed.size()))
                : 0;
    if (ZSTD_isError(size) || size != bytes)
        return {};
    QImage tile(side, side, QImage::Format_RGB32);
    if (tile.isNull())
        return {};
    const unsigned char *in = filtered.data();
    for (int y = 0; y < side; ++y) {
        auto *row = reinterpret_cast<QRgb *>(tile.scanLine(y));
        unsigned char red = 0;
        unsigned char green = 0;
        unsigned char blue = 0;
        for (int x = 0; x < side; ++x, in += 3) {
            red = static_cast<unsigned char>(red + in[0]);
            green = static_cast<unsigned char>(green + in[1]);
            blue = static_cast<unsigned char>(blue + in[2]);
            row[x] = qRgb(red, green, blue);
        }
    }
    tile.setDevicePixelRatio(ratio);
    return tile;
}

} // namespace gallery
