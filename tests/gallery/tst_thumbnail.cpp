#include "gallery/thumbnail.h"
#include "imagesupport/images.h"
#include "picture/picture.h"
#include "picture/picturesampler.h"
#include "signlib/platformerror.h"
#include "support/jpegfiles.h"
#include "support/tempdir.h"

#include <QGuiApplication>
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::Sampling;
using testsupport::TempDir;

constexpr int Tile = gallery::TileSize;
constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb Red = qRgb(255, 0, 0);
// Distinct channels, so that a channel mixed up shows.
constexpr QRgb FrameColor = qRgb(160, 90, 60);

QRgb NotXor(QRgb pen, QRgb pixel)
{
    return qRgb(255 - (qRed(pen) ^ qRed(pixel)), 255 - (qGreen(pen) ^ qGreen(pixel)),
                255 - (qBlue(pen) ^ qBlue(pixel)));
}

bool OnFrame(int x, int y)
{
    return x == 0 || y == 0 || x == Tile - 1 || y == Tile - 1;
}

testing::AssertionResult SameImage(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure()
               << "size " << actual.width() << "x" << actual.height() << ", expected "
               << expected.width() << "x" << expected.height();
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << actual.pixel(x, y)
                       << ", expected " << expected.pixel(x, y);
        }
    }
    return testing::AssertionSuccess();
}

QImage Draw(const std::string &path, picture::PictureSampler &sampler, int tileSize = Tile)
{
    QImage tile;
    gallery::DrawThumbnail(path, tileSize, tile, FrameColor, sampler);
    return tile;
}

// --- Scaled size -------------------------------------------------------------------------------

struct SizeCase
{
    int width;
    int height;
    QSize scaled;
};

TEST(ScaledTileSize, MatchesTable)
{
    const SizeCase table[] = {
        {640, 480, {124, 93}}, {480, 640, {93, 124}},  {600, 400, {124, 82}},
        {124, 100, {124, 99}}, {800, 800, {124, 124}}, {50, 40, {124, 99}},
        {1000, 5, {124, 0}},   {100, 124, {99, 124}},  {1, 1, {124, 124}},
    };
    for (const SizeCase &row : table) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        EXPECT_EQ(gallery::scaledTileSize(row.width, row.height, Tile), row.scaled);
    }
}

// What the x87 FPU computes: the quotient in extended precision stored as a double, times the
// tile size in extended precision, truncated.
int ExtendedScaledSide(int shorter, int longer, int tileSize)
{
    const long double quotient = static_cast<long double>(shorter) / longer;
    const double stored = static_cast<double>(quotient);
    return static_cast<int>(static_cast<long double>(tileSize) * stored);
}

QSize ExtendedScaledSize(int width, int height, int tileSize)
{
    if (width > height)
        return {tileSize, ExtendedScaledSide(height, width, tileSize)};
    return {ExtendedScaledSide(width, height, tileSize), tileSize};
}

TEST(ScaledTileSize, EqualsExtendedPrecisionArithmetic)
{
    if (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP() << "long double is not the 80-bit extended format here";
    int mismatches = 0;
    const auto check = [&mismatches](int width, int height, int tileSize) {
        const QSize expected = ExtendedScaledSize(width, height, tileSize);
        const QSize actual = gallery::scaledTileSize(width, height, tileSize);
        if (actual != expected && ++mismatches <= 10)
            ADD_FAILURE() << width << "x" << height << " in " << tileSize << ": " << actual.width()
                          << "x" << actual.height() << ", expected " << expected.width() << "x"
                          << expected.height();
    };
    for (int width = 1; width <= 400; ++width) {
        for (int height = 1; height <= 400; ++height)
            check(width, height, Tile);
    }
    std::mt19937_64 random(20240917);
    std::uniform_int_distribution<int> anySide(1, std::numeric_limits<int>::max());
    std::uniform_int_distribution<int> anyTile(1, 1 << 24);
    for (int i = 0; i < 200000; ++i) {
        check(anySide(random), anySide(random), Tile);
        // Large tiles make the product itself round to 64 bits.
        check(anySide(random), anySide(random), anyTile(random));
    }
    EXPECT_EQ(mismatches, 0);
}

// --- Tiles of pictures that load ---------------------------------------------------------------

// The expected tile built from the full decode: white, the nearest-neighbour samples at
// topLeft, then the frame mixed in not-xor over whatever lies under it.
QImage ExpectedTile(const QImage &full, QSize scaled, QPoint topLeft, int tileSize = Tile,
                    int frameWidth = 1)
{
    QImage tile(tileSize, tileSize, QImage::Format_RGB32);
    tile.fill(White);
    for (int y = 0; y < scaled.height(); ++y) {
        const int sourceY = int((2 * std::int64_t(y) + 1) * full.height() / (2 * scaled.height()));
        for (int x = 0; x < scaled.width(); ++x) {
            const int sourceX =
                int((2 * std::int64_t(x) + 1) * full.width() / (2 * scaled.width()));
            tile.setPixel(topLeft.x() + x, topLeft.y() + y, full.pixel(sourceX, sourceY));
        }
    }
    const int inner = tileSize - frameWidth;
    for (int y = 0; y < tileSize; ++y) {
        for (int x = 0; x < tileSize; ++x) {
            if (x < frameWidth || y < frameWidth || x >= inner || y >= inner)
                tile.setPixel(x, y, NotXor(FrameColor, tile.pixel(x, y)));
        }
    }
    return tile;
}

// The tile as the full decode gives it, with the scaled size and place the rules give; a null
// image when the file cannot be loaded or decoded.
QImage TileFromFullDecode(const std::string &path, int tileSize = Tile)
{
    picture::Picture picture;
    QImage full;
    try {
        picture.LoadFromFile(path);
        full = picture.Decode();
    } catch (const signlib::PlatformError &) {
        return {};
    }
    const QSize scaled = gallery::scaledTileSize(full.width(), full.height(), tileSize);
    return ExpectedTile(full, scaled,
                        {(tileSize - scaled.width()) / 2, (tileSize - scaled.height()) / 2},
                        tileSize);
}

struct TileCase
{
    int width;
    int height;
    // At device pixel ratio 1.
    QSize scaled;
    QPoint topLeft;
    // On a denser screen: the placed picture in device pixels and the frame's width.
    qreal ratio = 1.0;
    QRect device = {};
    int frameWidth = 1;
    // Whether the tile is the ratio-1 tile with each pixel enlarged.
    bool enlargedLogical = true;
    int tileSize = Tile;
};

class PictureTile : public testing::TestWithParam<TileCase>
{};

// At ratio 1 the tile the gallery draws; on a denser screen the tile keeps its logical size and
// place, but every device pixel is sampled from the full decode: a picture larger than the
// logical tile shows its detail, a sign of exactly the tile's size its ratio-1 tile enlarged.
TEST_P(PictureTile, IsNearestNeighbourOfFullDecodeCentredOnWhiteInFrame)
{
    const TileCase &row = GetParam();
    const TempDir dir;
    const std::string path = dir.filePath("picture.jpg");
    testsupport::writeJpeg(path, row.width, row.height, testsupport::pattern);
    picture::Picture reference;
    reference.LoadFromFile(path);
    const QImage full = reference.Decode();

    picture::PictureSampler sampler;
    const QImage logical = Draw(path, sampler, row.tileSize);
    EXPECT_EQ(logical.format(), QImage::Format_RGB32);
    EXPECT_EQ(gallery::scaledTileSize(row.width, row.height, row.tileSize), row.scaled);
    EXPECT_TRUE(SameImage(logical, ExpectedTile(full, row.scaled, row.topLeft, row.tileSize)));
    if (row.ratio == 1.0)
        return;

    const QImage tile = gallery::pictureTile(path, {Tile, FrameColor, row.ratio}, sampler);
    const int side = gallery::deviceTileSide(Tile, row.ratio);
    EXPECT_EQ(side, qRound(Tile * row.ratio));
    EXPECT_EQ(tile.devicePixelRatio(), row.ratio);
    EXPECT_TRUE(SameImage(
        tile, ExpectedTile(full, row.device.size(), row.device.topLeft(), side, row.frameWidth)));
    const QImage enlarged =
        logical.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_EQ(bool(SameImage(tile, enlarged)), row.enlargedLogical);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureTile,
    testing::Values(
        TileCase{640, 480, {124, 93}, {0, 15}}, TileCase{480, 640, {93, 124}, {15, 0}},
        TileCase{600, 400, {124, 82}, {0, 21}}, TileCase{124, 100, {124, 99}, {0, 12}},
        TileCase{800, 800, {124, 124}, {0, 0}}, TileCase{50, 40, {124, 99}, {0, 12}},
        TileCase{1000, 5, {124, 0}, {0, 62}},
        TileCase{600, 600, {124, 124}, {0, 0}, 2.0, {0, 0, 248, 248}, 2, false},
        TileCase{900, 400, {124, 55}, {0, 34}, 2.0, {0, 68, 248, 110}, 2, false},
        TileCase{124, 124, {124, 124}, {0, 0}, 2.0, {0, 0, 248, 248}, 2, true},
        // Sampled anew, some blocks of equal pixels end a device pixel off the enlarged ones.
        TileCase{50, 40, {124, 99}, {0, 12}, 2.0, {0, 24, 248, 198}, 2, false},
        TileCase{640, 480, {124, 93}, {0, 15}, 3.0, {0, 45, 372, 279}, 3, false},
        // 21 * 1.5 = 31.5 rounds to 32, 103 * 1.5 to 155.
        TileCase{600, 400, {124, 82}, {0, 21}, 1.5, {0, 32, 186, 123}, 2, false},
        // Tiles of other sizes, down to a single pixel that is all frame.
        TileCase{
            .width = 601, .height = 599, .scaled = {300, 299}, .topLeft = {0, 0}, .tileSize = 300},
        TileCase{
            .width = 333, .height = 777, .scaled = {15, 37}, .topLeft = {11, 0}, .tileSize = 37},
        TileCase{.width = 7, .height = 9, .scaled = {0, 1}, .topLeft = {0, 0}, .tileSize = 1},
        TileCase{
            .width = 1203, .height = 901, .scaled = {61, 45}, .topLeft = {0, 8}, .tileSize = 61}),
    [](const testing::TestParamInfo<TileCase> &info) {
        std::string name =
            std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
        if (info.param.tileSize != Tile)
            name += "In" + std::to_string(info.param.tileSize);
        if (info.param.ratio != 1.0)
            name += "AtRatio" + std::to_string(qRound(info.param.ratio * 10));
        return name;
    });

// A picture far beyond what a full decode may allocate still gets its tile: only a few rows
// of it are ever held. Its header claims 16000 x 16000 over the data of a small picture, so
// every sampled row lies where the data have run out and libjpeg decodes them as mid grey.
TEST(PictureTileHuge, IsDecodedRowByRowWithoutPixelLimit)
{
    const TempDir dir;
    const std::string small = dir.filePath("small.jpg");
    const std::string path = dir.filePath("huge.jpg");
    testsupport::writeJpeg(small, 64, 48, testsupport::pattern);
    testsupport::writeWithClaimedSize(small, path, 16000, 16000);
    ASSERT_GT(16000LL * 16000, picture::Picture::MaxDecodedPixels);

    picture::PictureSampler sampler;
    const QImage tile = gallery::pictureTile(path, {Tile, FrameColor}, sampler);
    const QImage grey = testsupport::makeImage(8, 8, [](int, int) { return qRgb(128, 128, 128); });
    EXPECT_TRUE(SameImage(tile, ExpectedTile(grey, {Tile, Tile}, {0, 0})));
}

// Over a square picture the frame lies on picture pixels only: frameColor over white, the inverse
// of frameColor over black.
TEST(PictureTileFrame, MixesWithPicturePixels)
{
    const TempDir dir;
    const std::string path = dir.filePath("blocks.jpg");
    // Flat 8 x 8 blocks at quality 100 without subsampling decode to exact black and white.
    const auto blocks = [](int x, int y) {
        return (x / 8 + y / 8) % 2 == 0 ? White : qRgb(0, 0, 0);
    };
    testsupport::writeJpeg(path, Tile, Tile, blocks,
                           {.quality = 100, .sampling = Sampling::Yuv444});
    picture::PictureSampler sampler;
    const QImage tile = Draw(path, sampler);

    const QRgb overBlack =
        qRgb(255 - qRed(FrameColor), 255 - qGreen(FrameColor), 255 - qBlue(FrameColor));
    int whiteUnder = 0;
    int blackUnder = 0;
    for (int y = 0; y < Tile; ++y) {
        for (int x = 0; x < Tile; ++x) {
            if (!OnFrame(x, y))
                continue;
            const bool white = blocks(x, y) == White;
            (white ? whiteUnder : blackUnder) += 1;
            ASSERT_EQ(tile.pixel(x, y), white ? FrameColor : overBlack)
                << "frame pixel " << x << "," << y;
        }
    }
    EXPECT_GT(whiteUnder, 100);
    EXPECT_GT(blackUnder, 100);
    EXPECT_EQ(tile.pixel(8, 1), qRgb(0, 0, 0));
    EXPECT_EQ(tile.pixel(1, 1), White);
}

// Enlarging repeats source pixels and invents no colour between them.
// --- Exif orientation --------------------------------------------------------------------------

struct OrientationRow
{
    std::string name;
    int orientation;
    bool littleEndian;
};

class PictureTileOrientation : public testing::TestWithParam<OrientationRow>
{};

// A picture stored turned or mirrored, as a camera held sideways stores it, is shown upright in
// its tile: placed by its upright size, each quarter where it belongs.
TEST_P(PictureTileOrientation, ShowsThePictureUpright)
{
    const OrientationRow &row = GetParam();
    const TempDir dir;
    const std::string path = dir.filePath("photo.jpg");
    const int width = 64;
    const int height = 40;
    testsupport::JpegOptions options;
    options.quality = 95;
    options.sampling = Sampling::Yuv444;
    options.exifOrientation = row.orientation;
    options.exifLittleEndian = row.littleEndian;
    testsupport::writeOrientedJpeg(path, width, height, testsupport::quarters(width, height),
                                   options);

    picture::PictureSampler sampler;
    const QImage tile = Draw(path, sampler);
    ASSERT_EQ(tile.size(), QSize(Tile, Tile));
    const QSize scaled = gallery::scaledTileSize(width, height, Tile);
    const QPoint topLeft((Tile - scaled.width()) / 2, (Tile - scaled.height()) / 2);
    ASSERT_GT(topLeft.y(), 4);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const QPoint centre = topLeft + QPoint(scaled.width() * (1 + 2 * (quarter % 2)) / 4,
                                               scaled.height() * (1 + 2 * (quarter / 2)) / 4);
        const QRgb expected = testsupport::QuarterColours[quarter];
        const QRgb shown = tile.pixel(centre);
        EXPECT_LE(std::abs(qRed(shown) - qRed(expected)) +
                      std::abs(qGreen(shown) - qGreen(expected)) +
                      std::abs(qBlue(shown) - qBlue(expected)),
                  60)
            << "quarter " << quarter << " is " << std::hex << shown;
    }
    // Above and below the picture the tile is white: it lies wider than high.
    EXPECT_EQ(tile.pixel(Tile / 2, topLeft.y() / 2), White);
    EXPECT_EQ(tile.pixel(Tile / 2, Tile - 1 - topLeft.y() / 2), White);
}

INSTANTIATE_TEST_SUITE_P(Orientations, PictureTileOrientation,
                         testing::Values(OrientationRow{"AsStored", 1, false},
                                         OrientationRow{"MirroredLeftToRight", 2, true},
                                         OrientationRow{"TurnedHalfRound", 3, false},
                                         OrientationRow{"MirroredTopToBottom", 4, true},
                                         OrientationRow{"MirroredAlongTheMainDiagonal", 5, false},
                                         OrientationRow{"TurnedClockwise", 6, true},
                                         OrientationRow{"MirroredAlongTheOtherDiagonal", 7, false},
                                         OrientationRow{"TurnedAnticlockwise", 8, true}),
                         [](const testing::TestParamInfo<OrientationRow> &info) {
                             return info.param.name;
                         });

TEST(PictureTileEnlarged, ShowsPixelBlocksWithoutSmoothing)
{
    const TempDir dir;
    const std::string path = dir.filePath("small.jpg");
    testsupport::writeJpeg(path, 50, 40, [](int x, int y) { return qRgb(x * 5, y * 6, 77); },
                           {.quality = 100, .sampling = Sampling::Yuv444});
    picture::Picture reference;
    reference.LoadFromFile(path);
    const QImage full = reference.Decode();
    std::set<QRgb> sourceColours;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x)
            sourceColours.insert(full.pixel(x, y));
    }

    picture::PictureSampler sampler;
    const QImage tile = Draw(path, sampler);
    // Inside the frame: columns 1 to 122 of the picture's rows 12 to 110.
    std::set<QRgb> tileColours;
    for (int y = 12; y < 12 + 99; ++y) {
        for (int x = 1; x < Tile - 1; ++x)
            tileColours.insert(tile.pixel(x, y));
    }
    EXPECT_TRUE(tileColours == sourceColours);
    // Along a row and down a column, every source pixel is a block of 2 or 3 equal tile pixels
    // (124 / 50 and 99 / 40); the blocks cut by the frame or the picture's edge are left out.
    const auto runLengths = [&tile](QPoint from, QPoint step, int count) {
        std::vector<int> runs{1};
        for (int i = 1; i < count; ++i) {
            const QPoint at = from + i * step;
            if (tile.pixel(at) == tile.pixel(at - step))
                ++runs.back();
            else
                runs.push_back(1);
        }
        return std::vector<int>(runs.begin() + 1, runs.end() - 1);
    };
    const std::vector<int> alongRow = runLengths({1, 60}, {1, 0}, Tile - 2);
    const std::vector<int> downColumn = runLengths({60, 12}, {0, 1}, 99);
    EXPECT_EQ(alongRow.size(), 48u);
    EXPECT_EQ(downColumn.size(), 38u);
    for (const int run : alongRow)
        EXPECT_TRUE(run == 2 || run == 3) << run;
    for (const int run : downColumn)
        EXPECT_TRUE(run == 2 || run == 3) << run;
}

// --- Tiles for screens of a higher pixel density -----------------------------------------------

// The word is drawn at the device resolution, not enlarged: about twice as wide and tall, in
// about four times the red pixels, centred inside a frame two pixels wide.
TEST(FailureTileAtRatio2, DrawsTheWordAtDeviceResolution)
{
    const QImage tile = gallery::failureTile({Tile, FrameColor, 2.0});
    const QImage logical = gallery::failureTile({Tile, FrameColor});
    ASSERT_EQ(tile.size(), QSize(2 * Tile, 2 * Tile));
    EXPECT_EQ(tile.devicePixelRatio(), 2.0);

    const auto redBox = [](const QImage &image, int frameWidth, int &count) {
        QRect box;
        count = 0;
        const int side = image.width();
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QRgb pixel = image.pixel(x, y);
                const bool frame = x < frameWidth || y < frameWidth || x >= side - frameWidth ||
                                   y >= side - frameWidth;
                if (frame) {
                    EXPECT_EQ(pixel, FrameColor) << x << "," << y;
                } else if (pixel == Red) {
                    ++count;
                    box |= QRect(x, y, 1, 1);
                } else {
                    EXPECT_EQ(pixel, White) << x << "," << y;
                }
            }
        }
        return box;
    };
    int count = 0;
    int logicalCount = 0;
    const QRect box = redBox(tile, 2, count);
    const QRect logicalBox = redBox(logical, 1, logicalCount);
    EXPECT_NEAR(box.width(), 2 * logicalBox.width(), 6);
    EXPECT_NEAR(box.height(), 2 * logicalBox.height(), 4);
    EXPECT_GT(count, 2 * logicalCount);
    EXPECT_NEAR(box.left(), 2 * Tile - 1 - box.right(), 6);
    EXPECT_NEAR(box.top(), 2 * Tile - 1 - box.bottom(), 10);
    // Not the ratio-1 tile enlarged, whose word would be blocks of 2 x 2.
    EXPECT_FALSE(SameImage(tile, logical.scaled(2 * Tile, 2 * Tile)));
}

// --- Tiles of files that fail ------------------------------------------------------------------

// White inside the frame but for the red letters near the centre; the frame over white.
testing::AssertionResult IsFailureTile(const QImage &tile)
{
    if (tile.size() != QSize(Tile, Tile) || tile.format() != QImage::Format_RGB32)
        return testing::AssertionFailure() << "not a tile";
    int left = Tile;
    int right = -1;
    int top = Tile;
    int bottom = -1;
    int redCount = 0;
    for (int y = 0; y < Tile; ++y) {
        for (int x = 0; x < Tile; ++x) {
            const QRgb pixel = tile.pixel(x, y);
            if (OnFrame(x, y)) {
                if (pixel != FrameColor)
                    return testing::AssertionFailure() << "frame pixel " << x << "," << y;
            } else if (pixel == Red) {
                ++redCount;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            } else if (pixel != White) {
                return testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << pixel;
            }
        }
    }
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    // Six capitals at 11 pixels: some 30 to 45 pixels wide, 7 to 9 tall; centred give or take
    // the font's side bearings and its unused descent.
    if (redCount < 60 || width < 25 || width > 50 || height < 6 || height > 11 ||
        std::abs(left - (Tile - 1 - right)) > 3 || std::abs(top - (Tile - 1 - bottom)) > 5)
        return testing::AssertionFailure()
               << redCount << " red pixels in columns " << left << " to " << right << ", rows "
               << top << " to " << bottom;
    return testing::AssertionSuccess();
}

enum class Failure {
    Missing,
    Text,
    GoodNamedJp,
    GoodNamedJ,
    Empty,
    UndefinedQuantTable,
    ProgressiveBeyondMemoryCap,
    ArithmeticBeyondPixelCap,
    NoQuantisationTables,
    Folder,
    NamedPipe,
    EndlessDevice,
};

struct FailureCase
{
    std::string name;
    std::string fileName;
    Failure failure;
    // Whether the good picture drawn before it is the file it was made from, not another one.
    bool afterItsSource = false;
};

void MakeFailingFile(const TempDir &dir, const FailureCase &row)
{
    const std::string path = dir.filePath(row.fileName);
    const std::string good = dir.filePath("good-source.jpg");
    testsupport::writeJpeg(good, 64, 48, testsupport::pattern);
    switch (row.failure) {
    case Failure::Missing:
        break;
    case Failure::Text:
        testsupport::writeText(path, "101\tGefahrstelle\n");
        break;
    case Failure::GoodNamedJp:
    case Failure::GoodNamedJ:
        testsupport::writeJpeg(path, 64, 48, testsupport::pattern);
        break;
    case Failure::Empty:
        testsupport::writeText(path, "");
        break;
    case Failure::UndefinedQuantTable:
        testsupport::writeWithUndefinedQuantTable(good, path);
        break;
    case Failure::ProgressiveBeyondMemoryCap: {
        // Its coefficients alone would take gigabytes before the first row comes out.
        const std::string progressive = dir.filePath("progressive-source.jpg");
        testsupport::writeJpeg(progressive, 64, 48, testsupport::pattern,
                               {.progressive = true, .sampling = Sampling::Yuv444});
        testsupport::writeWithClaimedSize(progressive, path, 30000, 30000);
        break;
    }
    case Failure::ArithmeticBeyondPixelCap: {
        // Every one of its rows would have to be decoded, some seconds of work; the same claim
        // with Huffman coding is drawn (see PictureTileHuge).
        const std::string arithmetic = dir.filePath("arithmetic-source.jpg");
        testsupport::writeJpeg(arithmetic, 64, 48, testsupport::pattern, {.arithmetic = true});
        testsupport::writeWithClaimedSize(arithmetic, path, 20000, 10001);
        break;
    }
    case Failure::NoQuantisationTables:
        // Decoded after a picture that had them, it must not borrow them.
        testsupport::writeWithoutQuantTables(good, path);
        break;
    case Failure::Folder:
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        break;
    case Failure::NamedPipe:
        // Opening it must not wait for a writer.
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        break;
    case Failure::EndlessDevice:
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        break;
    }
}

void PrintTo(const FailureCase &row, std::ostream *out)
{
    *out << row.name;
}

class FailureThumbnail : public testing::TestWithParam<FailureCase>
{};

// The "FEHLER" tile is the same whether the file comes first or right after a good picture, and
// the sampler that failed draws the next good picture exactly as a fresh one does.
TEST_P(FailureThumbnail, ShowsFehlerWithoutTraceOfNeighbours)
{
    const FailureCase &row = GetParam();
    const TempDir dir;
    MakeFailingFile(dir, row);
    const std::string path = dir.filePath(row.fileName);
    std::string goodPath = dir.filePath("good-source.jpg");
    if (!row.afterItsSource) {
        goodPath = dir.filePath("good.jpg");
        testsupport::writeJpeg(goodPath, 640, 480, testsupport::pattern, {.progressive = true});
    }

    picture::PictureSampler firstSampler;
    const QImage first = Draw(path, firstSampler);
    EXPECT_TRUE(IsFailureTile(first));
    EXPECT_TRUE(SameImage(first, gallery::failureTile({Tile, FrameColor})));

    picture::PictureSampler sampler;
    const QImage good = Draw(goodPath, sampler);
    const QImage after = Draw(path, sampler);
    const QImage goodAgain = Draw(goodPath, sampler);
    EXPECT_TRUE(SameImage(after, first));
    EXPECT_TRUE(SameImage(goodAgain, good));
    EXPECT_TRUE(SameImage(good, TileFromFullDecode(goodPath)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailureThumbnail,
    testing::Values(
        FailureCase{"Missing", "missing.jpg", Failure::Missing},
        FailureCase{"TextFile", "text.jpg", Failure::Text},
        FailureCase{"NamedJp", "104.jp", Failure::GoodNamedJp},
        FailureCase{"NamedJ", "105.j", Failure::GoodNamedJ},
        FailureCase{"EmptyFile", "empty.jpg", Failure::Empty},
        FailureCase{"UndecodableData", "bad.jpg", Failure::UndefinedQuantTable},
        FailureCase{"ProgressiveBeyondMemoryCap", "bomb.jpg", Failure::ProgressiveBeyondMemoryCap},
        FailureCase{"ArithmeticBeyondPixelCap", "arithmetic.jpg",
                    Failure::ArithmeticBeyondPixelCap},
        FailureCase{"NoQuantisationTables", "tables.jpg", Failure::NoQuantisationTables},
        // Catches a sampler that keeps libjpeg's decoder from file to file and draws a file
        // without tables with those of the file before it, so that its tile depends on the
        // gallery's order while the quiz rejects it.
        FailureCase{"NoQuantisationTablesAfterItsSource", "tables.jpg",
                    Failure::NoQuantisationTables, true},
        FailureCase{"Folder", "folder.jpg", Failure::Folder},
        FailureCase{"NamedPipe", "pipe.jpg", Failure::NamedPipe},
        FailureCase{"EndlessDevice", "zero.jpg", Failure::EndlessDevice}),
    [](const testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

} // namespace

int main(int argc, char **argv)
{
    // Listing the tests at build time happens without a display as well.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing here writes into the real user's cache folder.
    const testsupport::TemporaryCacheHome cacheHome;
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
