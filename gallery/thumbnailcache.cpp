#include "gallery/thumbnailcache.h"

#include "gallery/thumbnail.h"
#include "gallery/tilepacking.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace gallery {

namespace {

struct Decoded
{
    QImage tile;
    std::optional<signlib::FileStamp> stamp;
    bool fromStore = false;
    // The file was the same after decoding as when it was opened, so the tile may be kept.
    bool settled = false;
};

Decoded decodeTile(const std::string &path, const TileLook &look, picture::PictureSampler *sampler)
{
    Decoded decoded;
    if (sampler == nullptr)
        return decoded;
    try {
        decoded.tile = pictureTile(path, look, *sampler, &decoded.stamp);
    } catch (...) {
        decoded.tile = QImage();
    }
    // A file written to while it was read may give a tile of neither version: it is shown
    // this once and made again next time.
    decoded.settled = decoded.stamp && signlib::stampOfFile(path) == decoded.stamp;
    return decoded;
}

std::unique_ptr<picture::PictureSampler> makeSampler()
{
    try {
        return std::make_unique<picture::PictureSampler>();
    } catch (...) {
        // Without a decoder every picture of the thread becomes a failure tile.
        return nullptr;
    }
}

// A tile that no memory holds: unpacked from the store when it had the tile, else decoded.
struct Job
{
    int index;
    QByteArray stored;
    std::optional<signlib::FileStamp> stamp;
};

// The making of one build's missing tiles. Each worker has a sampler of its own, takes the
// next job in picture order and writes only the slots it took; a slot is handed to the
// waiting caller through its own flag.
class DecodeRun
{
public:
    // The jobs of files[begin] to files[end - 1].
    DecodeRun(const std::vector<std::string> &files, int begin, int end, std::vector<Job> jobs,
              const TileLook &look, int threadCount)
        : m_files(files), m_begin(begin), m_jobs(std::move(jobs)), m_look(look),
          m_results(std::size_t(end - begin)),
          m_ready(std::make_unique<std::atomic<bool>[]>(std::size_t(end - begin)))
    {
        for (std::size_t job = 0; job < m_jobs.size(); ++job)
            m_jobOf.emplace(m_jobs[job].index, job);
        if (threadCount <= 1) {
            m_inlineSampler = makeSampler();
            return;
        }
        m_threads.reserve(std::size_t(threadCount));
        for (int t = 0; t < threadCount; ++t)
            m_threads.emplace_back([this] { work(); });
    }

    ~DecodeRun()
    {
        m_stop.store(true);
        for (std::thread &thread : m_threads)
            thread.join();
    }

    DecodeRun(const DecodeRun &) = delete;
    DecodeRun &operator=(const DecodeRun &) = delete;

    // The result for files[index], which must be one of the jobs; waits until it is there.
    Decoded &take(int index)
    {
        const auto slot = std::size_t(index - m_begin);
        if (m_threads.empty()) {
            m_results[slot] = resolve(m_jobs[m_jobOf.at(index)], m_inlineSampler.get());
            return m_results[slot];
        }
        m_ready[slot].wait(false, std::memory_order_acquire);
        return m_results[slot];
    }

private:
    Decoded resolve(Job &job, picture::PictureSampler *sampler) const
    {
        if (!job.stored.isEmpty()) {
            QImage tile = unpackTile(job.stored, m_look);
            job.stored = QByteArray();
            if (!tile.isNull())
                return {std::move(tile), job.stamp, true, true};
        }
        return decodeTile(m_files[std::size_t(job.index)], m_look, sampler);
    }

    void work()
    {
        const std::unique_ptr<picture::PictureSampler> sampler = makeSampler();
        while (!m_stop.load(std::memory_order_relaxed)) {
            const std::size_t job = m_nextJob.fetch_add(1, std::memory_order_relaxed);
            if (job >= m_jobs.size())
                return;
            const auto slot = std::size_t(m_jobs[job].index - m_begin);
            m_results[slot] = resolve(m_jobs[job], sampler.get());
            m_ready[slot].store(true, std::memory_order_release);
            m_ready[slot].notify_one();
        }
    }

    const std::vector<std::string> &m_files;
    const int m_begin;
    std::vector<Job> m_jobs;
    std::unordered_map<int, std::size_t> m_jobOf;
    const TileLook m_look;
    std::vector<Decoded> m_results;
    std::unique_ptr<std::atomic<bool>[]> m_ready;
    std::atomic<std::size_t> m_nextJob{0};
    std::atomic<bool> m_stop{false};
    std::unique_ptr<picture::PictureSampler> m_inlineSampler;
    std::vector<std::thread> m_threads;
};

} // namespace

ThumbnailCache::ThumbnailCache(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(1, capacity))
{}

int ThumbnailCache::workerCount() const
{
    if (m_workerCount > 0)
        return m_workerCount;
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void ThumbnailCache::makeTiles(const std::vector<std::string> &files, const TileLook &look,
                               const TileReady &onTile)
{
    const int count = int(files.size());
    m_lastSources = {};
    m_lastLook = look;
    TileStore::Changes changes;
    changes.look = look;
    // Drawn at the first file that cannot be shown, and shared by all.
    QImage failure;
    // In batches that grow from a small first one: the first tiles come at once, and only one
    // batch's tiles from the store are held at a time.
    int batch = FirstBatch;
    for (int begin = 0; begin < count; begin += batch, batch = std::min(2 * batch, LargestBatch))
        makeBatch(files, begin, std::min(count, begin + batch), look, onTile, changes, failure);
    // Written after the build, off this thread.
    if (m_store)
        m_store->write(std::move(changes));
}

void ThumbnailCache::makeBatch(const std::vector<std::string> &files, int begin, int end,
                               const TileLook &look, const TileReady &onTile,
                               TileStore::Changes &changes, QImage &failure)
{
    // Tiles are taken out at once: storing the new ones below may evict old entries.
    std::vector<std::optional<QImage>> cached(std::size_t(end - begin));
    std::vector<Job> jobs;
    for (int i = begin; i < end; ++i) {
        const std::string &path = files[std::size_t(i)];
        const std::optional<signlib::FileStamp> stamp = signlib::stampOfFile(path);
        if (const Entry *entry = find(path, stamp, look)) {
            cached[std::size_t(i - begin)] = entry->tile;
            continue;
        }
        jobs.push_back({i, {}, stamp});
        if (!stamp)
            changes.vanished.push_back(path);
    }
    // One lookup in the store for every tile memory did not hold.
    if (m_store && !jobs.empty()) {
        std::vector<TileStore::Request> requests;
        std::vector<Job *> asked;
        for (Job &job : jobs) {
            if (!job.stamp)
                continue;
            requests.push_back({files[std::size_t(job.index)], *job.stamp});
            asked.push_back(&job);
        }
        std::vector<QByteArray> found = m_store->find(requests, look);
        for (std::size_t k = 0; k < asked.size(); ++k)
            asked[k]->stored = std::move(found[k]);
        if (changes.listed.empty())
            changes.listed = files;
    }
    const int threads = std::min(workerCount(), int(jobs.size()));
    DecodeRun run(files, begin, end, std::move(jobs), look, threads);

    for (int i = begin; i < end; ++i) {
        const std::string &path = files[std::size_t(i)];
        if (const std::optional<QImage> &tile = cached[std::size_t(i - begin)]) {
            ++m_lastSources.memory;
            onTile(i, shownTile(*tile, look, &failure));
            continue;
        }
        Decoded &decoded = run.take(i);
        if (decoded.fromStore) {
            ++m_lastSources.store;
            changes.used.push_back(path);
        } else {
            ++m_lastSources.decoded;
        }
        if (decoded.settled) {
            store(Entry{path, *decoded.stamp, look, decoded.tile});
            if (!decoded.fromStore && !decoded.tile.isNull())
                changes.added.push_back({{path, *decoded.stamp}, decoded.tile});
            // A file that cannot be shown is tried again at the next start, as its failure may
            // not last; a tile of an earlier version of it is no use.
            else if (!decoded.fromStore)
                changes.stale.push_back(path);
        } else {
            forget(path);
        }
        onTile(i, shownTile(decoded.tile, look, &failure));
        decoded.tile = QImage();
    }
    // The new tiles of a large gallery go to the store as they come, so that they are not all
    // held until its end.
    if (m_store && changes.added.size() >= std::size_t(LargestBatch)) {
        TileStore::Changes added;
        added.look = look;
        added.added = std::move(changes.added);
        changes.added.clear();
        m_store->write(std::move(added));
    }
}

QImage ThumbnailCache::shownTileOf(const std::string &path, const TileLook &look)
{
    const std::optional<signlib::FileStamp> stamp = signlib::stampOfFile(path);
    if (const Entry *entry = find(path, stamp, look))
        return shownTile(entry->tile, look);
    if (m_store && stamp) {
        const std::vector<QByteArray> found = m_store->find({{path, *stamp}}, look);
        QImage tile = found.empty() ? QImage() : unpackTile(found.front(), look);
        if (!tile.isNull()) {
            store(Entry{path, *stamp, look, tile});
            return shownTile(tile, look);
        }
    }
    if (!m_sampler)
        m_sampler = makeSampler();
    const Decoded decoded = decodeTile(path, look, m_sampler.get());
    if (decoded.settled)
        store(Entry{path, *decoded.stamp, look, decoded.tile});
    return shownTile(decoded.tile, look);
}

void ThumbnailCache::clear()
{
    m_byPath.clear();
    m_entries.clear();
}

const ThumbnailCache::Entry *ThumbnailCache::find(const std::string &path,
                                                  const std::optional<signlib::FileStamp> &stamp,
                                                  const TileLook &look)
{
    const auto found = m_byPath.find(path);
    if (found == m_byPath.end())
        return nullptr;
    const Entries::iterator entry = found->second;
    if (!stamp || *stamp != entry->stamp || entry->look != look)
        return nullptr;
    m_entries.splice(m_entries.begin(), m_entries, entry);
    return &*entry;
}

void ThumbnailCache::store(Entry entry)
{
    forget(entry.path);
    m_entries.push_front(std::move(entry));
    m_byPath.emplace(m_entries.front().path, m_entries.begin());
    trim();
}

void ThumbnailCache::trim()
{
    while (m_entries.size() > m_capacity) {
        m_byPath.erase(m_entries.back().path);
        m_entries.pop_back();
    }
}

void ThumbnailCache::forget(const std::string &path)
{
    const auto found = m_byPath.find(path);
    if (found == m_byPath.end())
        return;
    m_entries.erase(found->second);
    m_byPath.erase(found);
}

} // namespace gallery
