#pragma once

#include "gallery/tilestore.h"
#include "platform/picture.h"

#include <QImage>
#include <QRgb>

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace gallery {

// The finished tiles of picture files, kept while their files stay as they were, and the making
// of the tiles a gallery build needs. A rebuild takes the tile of every unchanged file (same
// path, size, times and inode) from here, then from the tile store on disk when it has one,
// and decodes only what neither holds; those are decoded on all cores and handed to the store
// after the build. Besides the tiles of the last build, which its controls share, it keeps up
// to capacity tiles in memory, the most recently used.
class ThumbnailCache
{
public:
    static constexpr std::size_t DefaultCapacity = 2000;

    explicit ThumbnailCache(std::size_t capacity = DefaultCapacity);

    // Threads that decode at once; 0, the default, uses every core. 1 decodes on the calling
    // thread.
    void setWorkerCount(int count) { m_workerCount = count; }
    int workerCount() const;

    // Device pixels per logical pixel of the tiles made; tiles made at another ratio are made
    // anew. See PictureTile.
    void setDevicePixelRatio(qreal ratio) { m_devicePixelRatio = ratio; }
    qreal devicePixelRatio() const { return m_devicePixelRatio; }

    // The store on disk behind the tiles in memory; none by default.
    void setStore(std::shared_ptr<TileStore> store) { m_store = std::move(store); }
    TileStore *store() const { return m_store.get(); }

    using TileReady = std::function<void(int index, const QImage &tile)>;

    // The tiles of files (see PictureTile and FailureTile), handed to onTile on the calling
    // thread, in order, each as soon as it is finished. Runs until the last one is handed
    // over; an exception from onTile stops the decoding and leaves through here.
    void makeTiles(const std::vector<std::string> &files, int tileSize, QRgb frameColor,
                   const TileReady &onTile);

    // Where the tiles of the last makeTiles came from.
    struct Sources
    {
        int memory = 0;
        int store = 0;
        int decoded = 0;
    };
    const Sources &lastSources() const { return m_lastSources; }

    std::size_t size() const { return m_entries.size(); }
    std::size_t capacity() const { return m_capacity; }
    void clear();

private:
    struct Entry
    {
        std::string path;
        platform::FileStamp stamp;
        int tileSize = 0;
        qreal devicePixelRatio = 1.0;
        QRgb frameColor = 0;
        // Null for a file that cannot be shown.
        QImage tile;
    };
    using Entries = std::list<Entry>;

    const Entry *find(const std::string &path, const std::optional<platform::FileStamp> &stamp,
                      int tileSize, QRgb frameColor);
    void store(Entry entry, std::size_t limit);
    void forget(const std::string &path);
    void trim(std::size_t limit);

    std::size_t m_capacity;
    int m_workerCount = 0;
    qreal m_devicePixelRatio = 1.0;
    std::shared_ptr<TileStore> m_store;
    Sources m_lastSources;
    // Most recently used first.
    Entries m_entries;
    std::unordered_map<std::string, Entries::iterator> m_byPath;
};

} // namespace gallery
