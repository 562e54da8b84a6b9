#include "gallery/thumbnailcache.h"

#include "gallery/thumbnail.h"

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
    std::optional<platform::FileStamp> stamp;
};

Decoded Decode(const std::string &path, int tileSize, qreal ratio, QRgb frameColor,
               platform::PictureSampler *sampler)
{
    Decoded decoded;
    if (sampler == nullptr)
        return decoded;
    try {
        decoded.tile = PictureTile(path, tileSize, frameColor, *sampler, &decoded.stamp, ratio);
    } catch (...) {
        decoded.tile = QImage();
    }
    return decoded;
}

std::unique_ptr<platform::PictureSampler> MakeSampler()
{
    try {
        return std::make_unique<platform::PictureSampler>();
    } catch (...) {
        // Without a decoder every picture of the thread becomes a failure tile.
        return nullptr;
    }
}

// The decoding of one build's missing tiles. Each worker has a sampler of its own, takes the
// next job in picture order and writes only the slots it took; a slot is handed to the
// waiting caller through its own flag.
class DecodeRun
{
public:
    DecodeRun(const std::vector<std::string> &files, std::vector<int> jobs, int tileSize,
              qreal ratio, QRgb frameColor, int threadCount)
        : m_files(files), m_jobs(std::move(jobs)), m_tileSize(tileSize), m_ratio(ratio),
          m_frameColor(frameColor), m_results(files.size()),
          m_ready(std::make_unique<std::atomic<bool>[]>(files.size()))
    {
        if (threadCount <= 1) {
            m_inlineSampler = MakeSampler();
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
        const auto slot = std::size_t(index);
        if (m_threads.empty()) {
            m_results[slot] =
                Decode(m_files[slot], m_tileSize, m_ratio, m_frameColor, m_inlineSampler.get());
            return m_results[slot];
        }
        m_ready[slot].wait(false, std::memory_order_acquire);
        return m_results[slot];
    }

private:
    void work()
    {
        const std::unique_ptr<platform::PictureSampler> sampler = MakeSampler();
        while (!m_stop.load(std::memory_order_relaxed)) {
            const std::size_t job = m_nextJob.fetch_add(1, std::memory_order_relaxed);
            if (job >= m_jobs.size())
                return;
            const auto slot = std::size_t(m_jobs[job]);
            m_results[slot] =
                Decode(m_files[slot], m_tileSize, m_ratio, m_frameColor, sampler.get());
            m_ready[slot].store(true, std::memory_order_release);
            m_ready[slot].notify_one();
        }
    }

    const std::vector<std::string> &m_files;
    const std::vector<int> m_jobs;
    const int m_tileSize;
    const qreal m_ratio;
    const QRgb m_frameColor;
    std::vector<Decoded> m_results;
    std::unique_ptr<std::atomic<bool>[]> m_ready;
    std::atomic<std::size_t> m_nextJob{0};
    std::atomic<bool> m_stop{false};
    std::unique_ptr<platform::PictureSampler> m_inlineSampler;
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

void ThumbnailCache::MakeTiles(const std::vector<std::string> &files, int tileSize, QRgb frameColor,
                               const TileReady &onTile)
{
    const int count = int(files.size());
    // Tiles are taken out at once: storing the new ones below may evict old entries.
    std::vector<std::optional<QImage>> cached(files.size());
    std::vector<int> jobs;
    for (int i = 0; i < count; ++i) {
        if (const Entry *entry = find(files[std::size_t(i)], tileSize, frameColor))
            cached[std::size_t(i)] = entry->tile;
        else
            jobs.push_back(i);
    }
    // A gallery larger than the capacity must not evict its own tiles.
    const std::size_t limit = std::max(m_capacity, files.size());
    const int threads = std::min(workerCount(), int(jobs.size()));
    const qreal ratio = m_devicePixelRatio;
    DecodeRun run(files, std::move(jobs), tileSize, ratio, frameColor, threads);

    QImage failureTile;
    const auto shown = [&failureTile, tileSize, ratio,
                        frameColor](const QImage &tile) -> const QImage & {
        if (!tile.isNull())
            return tile;
        if (failureTile.isNull())
            failureTile = FailureTile(tileSize, frameColor, ratio);
        return failureTile;
    };
    for (int i = 0; i < count; ++i) {
        const std::string &path = files[std::size_t(i)];
        if (const std::optional<QImage> &tile = cached[std::size_t(i)]) {
            onTile(i, shown(*tile));
            continue;
        }
        Decoded &decoded = run.take(i);
        if (decoded.stamp)
            store(Entry{path, *decoded.stamp, tileSize, ratio, frameColor, decoded.tile}, limit);
        else
            forget(path);
        onTile(i, shown(decoded.tile));
        decoded.tile = QImage();
    }
    trim(std::max(m_capacity, files.size()));
}

void ThumbnailCache::clear()
{
    m_byPath.clear();
    m_entries.clear();
}

const ThumbnailCache::Entry *ThumbnailCache::find(const std::string &path, int tileSize,
                                                  QRgb frameColor)
{
    const auto found = m_byPath.find(path);
    if (found == m_byPath.end())
        return nullptr;
    const Entries::iterator entry = found->second;
    const std::optional<platform::FileStamp> stamp = platform::StampOfFile(path);
    if (!stamp || *stamp != entry->stamp || entry->tileSize != tileSize ||
        entry->devicePixelRatio != m_devicePixelRatio || entry->frameColor != frameColor)
        return nullptr;
    m_entries.splice(m_entries.begin(), m_entries, entry);
    return &*entry;
}

void ThumbnailCache::store(Entry entry, std::size_t limit)
{
    forget(entry.path);
    m_entries.push_front(std::move(entry));
    m_byPath.emplace(m_entries.front().path, m_entries.begin());
    trim(limit);
}

void ThumbnailCache::trim(std::size_t limit)
{
    while (m_entries.size() > limit) {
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
