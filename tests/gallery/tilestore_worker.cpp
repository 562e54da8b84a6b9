// Another copy of the program sharing a tile store, for the tile store tests. Round after round
// it either builds the tiles of the pictures given with nothing in memory ("build": checks each
// tile against a fresh decode), or only writes their tiles to the store under names of the
// round's own ("write": as fast as the store takes them). Each round has a frame colour of its
// own, so that each writes tiles of its own. Prints "round N" once round N is written.
// Usage: tilestore_worker build|write STORE FIRST_ROUND ROUNDS PICTURE...
//        (ROUNDS 0: until killed)
#include "tilestore_worker.h"

#include "gallery/thumbnail.h"
#include "gallery/thumbnailcache.h"
#include "gallery/tilestore.h"
#include "picture/picturesampler.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

QImage FreshTile(const std::string &file, QRgb frame, picture::PictureSampler &sampler)
{
    const gallery::TileLook look{gallery::TileSize, frame};
    return gallery::shownTile(gallery::pictureTile(file, look, sampler), look);
}

bool Build(const std::shared_ptr<gallery::TileStore> &store, const std::vector<std::string> &files,
           int round, picture::PictureSampler &sampler)
{
    const QRgb frame = tilestoreworker::RoundFrame(round);
    gallery::ThumbnailCache cache;
    cache.setStore(store);
    bool same = true;
    cache.makeTiles(files, {gallery::TileSize, frame}, [&](int index, const QImage &tile) {
        same = same && tile == FreshTile(files[std::size_t(index)], frame, sampler);
    });
    store->flush();
    return same;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 6)
        return 64;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const bool build = std::strcmp(argv[1], "build") == 0;
    const std::string storePath = argv[2];
    const int firstRound = std::atoi(argv[3]);
    const int rounds = std::atoi(argv[4]);
    const std::vector<std::string> files(argv + 5, argv + argc);
    const auto store = std::make_shared<gallery::TileStore>(storePath);
    picture::PictureSampler sampler;
    std::vector<QImage> tiles;
    for (const std::string &file : files)
        tiles.push_back(FreshTile(file, tilestoreworker::RoundFrame(0), sampler));
    for (int round = firstRound; rounds == 0 || round < firstRound + rounds; ++round) {
        if (build) {
            if (!Build(store, files, round, sampler)) {
                std::printf("round %d: a tile differs from its decode\n", round);
                return 2;
            }
        } else {
            gallery::TileStore::Changes changes;
            changes.look = {gallery::TileSize, tilestoreworker::RoundFrame(round)};
            for (std::size_t i = 0; i < files.size(); ++i)
                changes.added.push_back({tilestoreworker::Written(round, i), tiles[i]});
            store->write(std::move(changes));
            store->flush();
        }
        std::printf("round %d\n", round);
        std::fflush(stdout);
    }
    return 0;
}
