// The tile cache: a rebuild takes the finished tile of every unchanged file and decodes the rest,
// and what it hands over is always what decoding again would give.
#include "gallery/thumbnail.h"
#include "gallery/thumbnailcache.h"
#include "picture/picturesampler.h"
#include "support/jpegfiles.h"
#include "support/tempdir.h"
#include "tilefixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

using namespace tilefixtures;

struct Build
{
    std::vector<int> order;
    std::vector<QImage> tiles;
};

Build MakeTiles(gallery::ThumbnailCache &cache, const std::vector<std::string> &files,
                qreal ratio = 1.0)
{
    Build build;
    cache.makeTiles(files, {Tile, FrameColor, ratio}, [&build](int index, const QImage &tile) {
        build.order.push_back(index);
        build.tiles.push_back(tile);
    });
    return build;
}

std::vector<int> Sequence(int count)
{
    std::vector<int> indices;
    for (int i = 0; i < count; ++i)
        indices.push_back(i);
    return indices;
}

// --- What a rebuild reuses ---------------------------------------------------------------------

struct ChangeCase
{
    std::string name;
    // Changes the subject file between the two builds.
    Change change;
    bool reused;
};

class ThumbnailCacheRebuild : public testing::TestWithParam<ChangeCase>
{};

// The subject's tile is reused exactly when its file is unchanged; the neighbour's always is;
// every tile handed over equals the tile of a fresh decode.
TEST_P(ThumbnailCacheRebuild, ReusesOnlyUnchangedFilesAndShowsWhatDecodingGives)
{
    const ChangeCase &row = GetParam();
    const TempDir dir;
    const std::vector<std::string> files = WriteSubjectAndNeighbour(dir);
    const std::string &subject = files[0];

    gallery::ThumbnailCache cache;
    const Build first = MakeTiles(cache, files);
    row.change(dir, subject);
    const Build second = MakeTiles(cache, files);

    EXPECT_EQ(second.order, Sequence(2));
    EXPECT_TRUE(SameTiles(second.tiles, files));
    EXPECT_EQ(second.tiles[0].cacheKey() == first.tiles[0].cacheKey(), row.reused);
    EXPECT_EQ(second.tiles[1].cacheKey(), first.tiles[1].cacheKey());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ThumbnailCacheRebuild,
    testing::Values(
        ChangeCase{"Unchanged", Unchanged, true}, ChangeCase{"NewPicture", NewPicture, false},
        ChangeCase{"TouchedOnly", TouchedOnly, false},
        ChangeCase{"SameSizeAndModifiedTimeNewBytes", SameSizeAndModifiedTimeNewBytes, false},
        ChangeCase{"SameBytesAndTimesNewFile", ReplacedBySameBytesAndTimes, false},
        ChangeCase{"Removed", Removed, false}, ChangeCase{"ReplacedByText", ReplacedByText, false}),
    [](const testing::TestParamInfo<ChangeCase> &info) { return info.param.name; });

TEST(ThumbnailCache, DecodesFilesThatAppeared)
{
    const TempDir dir;
    const std::string early = dir.filePath("101.jpg");
    const std::string late = dir.filePath("102.jpg");
    testsupport::writeJpeg(early, 64, 48, Stripes);
    gallery::ThumbnailCache cache;
    const Build first = MakeTiles(cache, {early, late});
    EXPECT_TRUE(SameTiles(first.tiles, {early, late}));
    testsupport::writeJpeg(late, 48, 64, Rings);
    const Build second = MakeTiles(cache, {early, late});

    EXPECT_TRUE(SameTiles(second.tiles, {early, late}));
    EXPECT_EQ(second.tiles[0].cacheKey(), first.tiles[0].cacheKey());
}

// A window moved to a denser screen gets tiles sampled for it, failure tiles included, and keeps
// reusing them there.
TEST(ThumbnailCache, MakesTilesAnewAtAnotherPixelRatio)
{
    const TempDir dir;
    const std::string picture = dir.filePath("101.jpg");
    const std::string broken = dir.filePath("102.jpg");
    testsupport::writeJpeg(picture, 600, 400, Stripes);
    testsupport::writeText(broken, "kein Bild");
    const std::vector<std::string> files = {picture, broken};
    gallery::ThumbnailCache cache;
    const Build logical = MakeTiles(cache, files);

    const Build dense = MakeTiles(cache, files, 2.0);
    const Build denseAgain = MakeTiles(cache, files, 2.0);

    picture::PictureSampler sampler;
    const QImage expected = gallery::pictureTile(picture, {Tile, FrameColor, 2.0}, sampler);
    ASSERT_EQ(dense.tiles.size(), 2u);
    EXPECT_EQ(dense.tiles[0], expected);
    EXPECT_EQ(dense.tiles[0].devicePixelRatio(), 2.0);
    EXPECT_EQ(dense.tiles[1], gallery::failureTile({Tile, FrameColor, 2.0}));
    EXPECT_NE(dense.tiles[0].cacheKey(), logical.tiles[0].cacheKey());
    EXPECT_EQ(denseAgain.tiles[0].cacheKey(), dense.tiles[0].cacheKey());

    EXPECT_TRUE(SameTiles(MakeTiles(cache, files).tiles, files));
}

// --- Decoding on several threads --------------------------------------------------------------

class ThumbnailCacheWorkers : public testing::TestWithParam<int>
{};

// Whatever the number of decoding threads, the tiles come in picture order and equal the tiles
// of one decode after another, failures included.
TEST_P(ThumbnailCacheWorkers, HandOverTilesInOrderAsDecodedOneByOne)
{
    const TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i) {
        const std::string path = dir.filePath(std::to_string(101 + i) + ".jpg");
        if (i % 7 == 3)
            testsupport::writeText(path, "kein Bild");
        else if (i % 7 != 5)
            testsupport::writeJpeg(path, 90 + 17 * i, 300 - 9 * i, i % 2 == 0 ? Stripes : Rings,
                                   {.progressive = i % 3 == 0});
        files.push_back(path);
    }
    gallery::ThumbnailCache cache;
    cache.setWorkerCount(GetParam());
    const Build build = MakeTiles(cache, files);
    EXPECT_EQ(build.order, Sequence(int(files.size())));
    EXPECT_TRUE(SameTiles(build.tiles, files));
}

INSTANTIATE_TEST_SUITE_P(Threads, ThumbnailCacheWorkers, testing::Values(0, 1, 2, 3, 8));

// A failing receiver stops the build: the exception leaves, no thread is left behind, and the
// next build hands over every tile.
TEST(ThumbnailCache, ExceptionFromReceiverStopsTheBuild)
{
    const TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 30; ++i) {
        files.push_back(dir.filePath(std::to_string(101 + i) + ".jpg"));
        testsupport::writeJpeg(files.back(), 160, 120, Stripes);
    }
    gallery::ThumbnailCache cache;
    cache.setWorkerCount(3);
    int received = 0;
    EXPECT_THROW(cache.makeTiles(files, {Tile, FrameColor},
                                 [&received](int index, const QImage &) {
                                     ++received;
                                     if (index == 4)
                                         throw std::runtime_error("stop");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(received, 5);
    const Build again = MakeTiles(cache, files);
    EXPECT_EQ(again.order, Sequence(30));
    EXPECT_TRUE(SameTiles(again.tiles, files));
}

// --- Bounds ------------------------------------------------------------------------------------

// The cache keeps `capacity` tiles, the most recently used, whatever the size of a gallery: a
// gallery larger than the capacity keeps the tiles it used last, and a later build pushes the
// oldest out.
TEST(ThumbnailCache, KeepsTheMostRecentlyUsedUpToItsCapacity)
{
    const TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(dir.filePath(std::to_string(101 + i) + ".jpg"));
        testsupport::writeJpeg(files.back(), 40 + i, 30, Stripes);
    }
    gallery::ThumbnailCache cache(2);
    const std::vector<std::string> large = {files[0], files[1], files[2]};
    const Build first = MakeTiles(cache, large);
    EXPECT_EQ(cache.size(), 2u);
    const Build again = MakeTiles(cache, large);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_NE(again.tiles[0].cacheKey(), first.tiles[0].cacheKey());
    EXPECT_EQ(again.tiles[1].cacheKey(), first.tiles[1].cacheKey());
    EXPECT_EQ(again.tiles[2].cacheKey(), first.tiles[2].cacheKey());

    MakeTiles(cache, {files[3]});
    EXPECT_EQ(cache.size(), 2u);
    const Build after = MakeTiles(cache, large);
    EXPECT_EQ(after.tiles[0].cacheKey(), again.tiles[0].cacheKey());
    EXPECT_NE(after.tiles[1].cacheKey(), again.tiles[1].cacheKey());
    EXPECT_NE(after.tiles[2].cacheKey(), again.tiles[2].cacheKey());
    EXPECT_TRUE(SameTiles(after.tiles, large));
}

} // namespace
