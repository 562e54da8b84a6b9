#pragma once

#include "gallery/thumbnail.h"
#include "gallery/tilestore.h"
#include "signlib/regularfile.h"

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
// after the build. It keeps up to capacity tiles in memory, the most recently used: a gallery
// holds only the tiles it shows, and asks for the others again (shownTileOf) as they come
// into view, so that memory does not grow with the size of the group.
class ThumbnailCache
{
public:
    static constexpr std::size_t DefaultCapacity = 1000;

    explicit ThumbnailCache(std::size_t capacity = DefaultCapacity);

    // Threads that decode at once; 0, the default, uses every core. 1 decodes on the calling
    // thread.
    void setWorkerCount(int count) { m_workerCount = count; }
    int workerCount() const;

    // The store on disk behind the tiles in memory; none by default.
    void setStore(std::shared_ptr<TileStore> store) { m_store = std::move(store); }
    TileStore *store() const { return m_store.get(); }

    using TileReady = std::function<void(int index, const QImage &tile)>;

    // The tiles of files in look (see shownTile), handed to onTile on the calling thread, in
    // order, each as soon as it is finished; tiles kept of another look are made anew. Runs
    // until the last one is handed over; an exception from onTile stops the decoding and leaves
    // through here.
    void makeTiles(const std::vector<std::string> &files, const TileLook &look,
                   const TileReady &onTile);

    // The tile shown for one file in look, as makeTiles hands it over: from memory, else from
    // the store, else decoded on the calling thread. On the GUI thread.
    QImage shownTileOf(const std::string &path, const TileLook &look);

    // Where the tiles of the last makeTiles came from.
    struct Sources
    {
        int memory = 0;
        int store = 0;
        int decoded = 0;
    };
    const Sources &lastSources() const { return m_lastSources; }
    // The look of the last makeTiles.
    const TileLook &lastLook() const { return m_lastLook; }

    std::size_t size() const { return m_entries.size(); }
    std::size_t capacity() const { return m_capacity; }
    void clear();

private:
    struct Entry
    {
        std::string path;
        signlib::FileStamp stamp;
        TileLook look;
        // Null for a file that cannot be shown.
        QImage tile;
    };
    using Entries = std::list<Entry>;

    // The tiles of a build are made in batches of files, first FirstBatch, each next one twice
    // the last, up to LargestBatch.
    static constexpr int FirstBatch = 32;
    static constexpr int LargestBatch = 1024;
    void makeBatch(const std::vector<std::string> &files, int begin, int end, const TileLook &look,
                   const TileReady &onTile, TileStore::Changes &changes, QImage &failure);

    const Entry *find(const std::string &path, const std::optional<signlib::FileStamp> &stamp,
                      const TileLook &look);
    void store(Entry entry);
    void forget(const std::string &path);
    void trim();

    std::size_t m_capacity;
    int m_workerCount = 0;
    std::shared_ptr<TileStore> m_store;
    // Decodes for shownTileOf; made at its first use.
    std::unique_ptr<picture::PictureSampler> m_sampler;
    Sources m_lastSources;
    TileLook m_lastLook;
    // Most recently used first.
    Entries m_entries;
    std::unordered_map<std::string, Entries::iterator> m_byPath;
};

} // namespace gallery
