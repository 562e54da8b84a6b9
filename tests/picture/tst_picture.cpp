#include "imagesupport/images.h"
#include "picture/picture.h"
#include "picture/picturesampler.h"
#include "signlib/platformerror.h"
#include "support/jpegfiles.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>

namespace {

using testsupport::JpegOptions;
using testsupport::Sampling;
using testsupport::SamplingFactor;
using testsupport::TempDir;

std::string jpegError(int code)
{
    return "JPEG-Fehler #" + std::to_string(code);
}

// Loads fileName into picture and returns the error text, or "" when it loaded.
std::string LoadError(picture::Picture &picture, const std::string &fileName)
{
    try {
        picture.LoadFromFile(fileName);
    } catch (const signlib::PlatformError &error) {
        return error.what();
    }
    return {};
}

std::string DecodeError(const picture::Picture &picture)
{
    try {
        picture.Decode();
    } catch (const signlib::PlatformError &error) {
        return error.what();
    }
    return {};
}

// Samples fileName whole into a target of its size and returns the error text, or "".
std::string SampleError(const std::string &fileName, QSize size)
{
    picture::PictureSampler sampler;
    QImage target(size, QImage::Format_RGB32);
    try {
        sampler.sampleInto(
            fileName, [](QSize pictureSize) { return QRect(QPoint(), pictureSize); }, target);
    } catch (const signlib::PlatformError &error) {
        return error.what();
    }
    return {};
}

// --- Loading -----------------------------------------------------------------------------------

enum class Content {
    Jpeg,
    ProgressiveArithmetic,
    Text,
    Empty,
    CutHeader,
    Folder,
    NamedPipe,
    EndlessDevice,
    Nothing
};

struct LoadCase
{
    std::string name;
    std::string fileName;
    Content content;
    // "" when the file loads; "<path>" stands for the file's full path.
    std::string error;
    int width = 0;
    int height = 0;
};

void MakeFile(const std::string &path, Content content)
{
    QDir().mkpath(QFileInfo(QFile::decodeName(path.c_str())).path());
    switch (content) {
    case Content::Jpeg:
        testsupport::writeJpeg(path, 64, 48, testsupport::pattern);
        break;
    case Content::ProgressiveArithmetic:
        testsupport::writeJpeg(path, 40, 30, testsupport::pattern,
                               {.quality = 80, .progressive = true, .arithmetic = true});
        break;
    case Content::Text:
        testsupport::writeText(path, "Kein Bild, nur ein Text.\n");
        break;
    case Content::Empty:
        testsupport::writeText(path, "");
        break;
    case Content::CutHeader: {
        testsupport::writeJpeg(path, 64, 48, testsupport::pattern);
        std::vector<unsigned char> bytes = testsupport::readBytes(path);
        bytes.resize(30);
        testsupport::writeBytes(path, bytes);
        break;
    }
    case Content::Folder:
        QDir().mkpath(QFile::decodeName(path.c_str()));
        break;
    // Neither may block the reader or feed it without end.
    case Content::NamedPipe:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        break;
    case Content::EndlessDevice:
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        break;
    case Content::Nothing:
        break;
    }
}

class PictureLoad : public testing::TestWithParam<LoadCase>
{};

// A load either gives the file's size, or fails with the exact message and leaves the previous
// picture (size and pixels) as it was.
TEST_P(PictureLoad, GivesSizeOrExactErrorKeepingPreviousPicture)
{
    const LoadCase &row = GetParam();
    const TempDir dir;
    const std::string previousPath = dir.filePath("previous.jpg");
    testsupport::writeJpeg(previousPath, 24, 16, testsupport::pattern);
    const std::string path = dir.filePath(row.fileName);
    MakeFile(path, row.content);

    picture::Picture picture;
    picture.LoadFromFile(previousPath);
    const QImage previousPixels = picture.Decode();

    const std::string error = LoadError(picture, path);
    if (row.error.empty()) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(picture.Width(), row.width);
        EXPECT_EQ(picture.Height(), row.height);
        EXPECT_EQ(picture.IsEmpty(), row.width == 0);
        EXPECT_EQ(picture.Decode().size(), QSize(row.width, row.height));
    } else {
        std::string expected = row.error;
        if (const auto at = expected.find("<path>"); at != std::string::npos)
            expected.replace(at, 6, path);
        EXPECT_EQ(error, expected);
        EXPECT_EQ(picture.Width(), 24);
        EXPECT_EQ(picture.Height(), 16);
        EXPECT_TRUE(picture.Decode() == previousPixels);
    }
}

const std::string CannotOpen = "Datei <path> kann nicht geöffnet werden";

INSTANTIATE_TEST_SUITE_P(
    Files, PictureLoad,
    testing::Values(
        LoadCase{"Baseline", "a.jpg", Content::Jpeg, "", 64, 48},
        LoadCase{"UpperCaseJpeg", "b.JPEG", Content::Jpeg, "", 64, 48},
        LoadCase{"MixedCaseJpg", "c.Jpg", Content::Jpeg, "", 64, 48},
        LoadCase{"ProgressiveArithmetic", "d.jpeg", Content::ProgressiveArithmetic, "", 40, 30},
        LoadCase{"EmptyFileIsEmptyPicture", "empty.jpg", Content::Empty, "", 0, 0},
        LoadCase{"Png", "e.png", Content::Jpeg, "Unbekannte Bilddateierweiterung (.png)"},
        LoadCase{"Jp", "f.jp", Content::Jpeg, "Unbekannte Bilddateierweiterung (.jp)"},
        LoadCase{"J", "g.j", Content::Jpeg, "Unbekannte Bilddateierweiterung (.j)"},
        LoadCase{"BareDot", "h.", Content::Jpeg, "Unbekannte Bilddateierweiterung (.)"},
        LoadCase{"NoExtension", "jpg", Content::Jpeg, "Unbekannte Bilddateierweiterung (.)"},
        LoadCase{"DotInFolderOnly", "album.jpg/picture", Content::Jpeg,
                 "Unbekannte Bilddateierweiterung (.)"},
        LoadCase{"ExtensionCheckedBeforeOpening", "missing.png", Content::Nothing,
                 "Unbekannte Bilddateierweiterung (.png)"},
        LoadCase{"Missing", "missing.jpg", Content::Nothing, CannotOpen},
        LoadCase{"Folder", "folder.jpg", Content::Folder, CannotOpen},
        LoadCase{"NamedPipe", "pipe.jpg", Content::NamedPipe, CannotOpen},
        LoadCase{"EndlessDevice", "zero.jpg", Content::EndlessDevice, CannotOpen},
        LoadCase{"TextFile", "text.jpg", Content::Text, jpegError(JERR_NO_SOI)},
        LoadCase{"HeaderCutShort", "cut.jpg", Content::CutHeader, jpegError(JERR_NO_IMAGE)}),
    [](const testing::TestParamInfo<LoadCase> &info) { return info.param.name; });

// The sampler reads the same files: the same size, or the same message, and the stamp of the
// file it opened. One sampler for every file, after a good one.
TEST_P(PictureLoad, SamplerFindsTheSameSizeOrError)
{
    const LoadCase &row = GetParam();
    const TempDir dir;
    const std::string previousPath = dir.filePath("previous.jpg");
    testsupport::writeJpeg(previousPath, 24, 16, testsupport::pattern);
    const std::string path = dir.filePath(row.fileName);
    MakeFile(path, row.content);

    picture::PictureSampler sampler;
    QImage target(32, 32, QImage::Format_RGB32);
    ASSERT_TRUE(sampler.sampleInto(
        previousPath, [](QSize) { return QRect(0, 0, 24, 16); }, target));
    QSize seen;
    const auto place = [&seen](QSize size) {
        seen = size;
        return QRect();
    };
    std::optional<signlib::FileStamp> stamp;
    std::string error;
    bool sampled = false;
    try {
        sampled = sampler.sampleInto(path, place, target, &stamp);
    } catch (const signlib::PlatformError &thrown) {
        error = thrown.what();
    }
    std::string expected = row.error;
    if (const auto at = expected.find("<path>"); at != std::string::npos)
        expected.replace(at, 6, path);
    EXPECT_EQ(error, expected);
    EXPECT_EQ(sampled, row.error.empty() && row.width > 0);
    EXPECT_EQ(seen, sampled ? QSize(row.width, row.height) : QSize());
    if (row.error.empty()) {
        EXPECT_EQ(stamp, signlib::stampOfFile(path));
    }
}

// --- Sampling row by row -----------------------------------------------------------------------

// Every row and column differs from its neighbours, so that a wrong source row or column shows.
QRgb Busy(int x, int y)
{
    const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
    return qRgb((x * 3 + int(hash % 50)) % 256, (y * 5 + int(hash / 50 % 50)) % 256,
                (x * y / 7 + int(hash / 2500 % 60)) % 256);
}

// Flat areas with a few edges, as signs are: most blocks hold no AC terms.
QRgb Flat(int x, int y)
{
    const int dx = x % 97 - 48;
    const int dy = y % 89 - 44;
    if (dx * dx + dy * dy < 900)
        return qRgb(200, 20, 30);
    return (x / 40 + y / 56) % 3 == 0 ? qRgb(250, 250, 250) : qRgb(20, 60, 150);
}

enum class Cut { None, HalfData, HeaderOnly };

struct JpegKind
{
    std::string name;
    JpegOptions options;
    Cut cut = Cut::None;
    testsupport::PixelGenerator pattern = Busy;
};

void PrintTo(const JpegKind &kind, std::ostream *out)
{
    *out << kind.name;
}

// A picture's size and the side of the square it is fitted into.
struct ExactSize
{
    int width;
    int height;
    int side = 124;
};

const JpegKind Kinds[] = {
    {"Baseline420", {}},
    {"Progressive", {.progressive = true}},
    {"Arithmetic", {.arithmetic = true}},
    {"ProgressiveArithmetic", {.progressive = true, .arithmetic = true}},
    {"Sampling444", {.sampling = Sampling::Yuv444}},
    {"Sampling422", {.sampling = Sampling::Yuv422}},
    {"Sampling411", {.sampling = Sampling::Yuv411}},
    {"Sampling440", {.sampling = Sampling::Yuv440}},
    {"Greyscale", {.sampling = Sampling::Grey}},
    {"Progressive444", {.progressive = true, .sampling = Sampling::Yuv444}},
    {"Factors1x2Everywhere", {.factors = {{1, 2}, {1, 2}, {1, 2}}}},
    {"Factors2x2Luma1x2Chroma", {.factors = {{2, 2}, {1, 2}, {1, 2}}}},
    {"Factors2x2Luma2x1Chroma", {.factors = {{2, 2}, {2, 1}, {2, 1}}}},
    {"Factors2x2Luma1x1And2x2", {.factors = {{2, 2}, {1, 1}, {2, 2}}}},
    {"ProgressiveFactors1x2", {.progressive = true, .factors = {{1, 2}, {1, 2}, {1, 2}}}},
    {"RestartMarkers", {.restartInterval = 3}},
    {"OptimisedQuality75", {.quality = 75, .optimize = true}},
    {"AdobeCmyk", {.cmyk = true}},
    {"DataCutInHalf", {}, Cut::HalfData},
    {"ProgressiveDataCutInHalf", {.progressive = true}, Cut::HalfData},
    {"HeaderOnly", {}, Cut::HeaderOnly},
    {"FlatBaseline420", {}, Cut::None, Flat},
    {"FlatProgressive", {.progressive = true}, Cut::None, Flat},
    {"FlatSampling444", {.sampling = Sampling::Yuv444}, Cut::None, Flat},
    {"FlatSampling422", {.sampling = Sampling::Yuv422}, Cut::None, Flat},
    {"FlatGreyscale", {.sampling = Sampling::Grey}, Cut::None, Flat},
    {"FlatFactors2x2Luma1x2Chroma", {.factors = {{2, 2}, {1, 2}, {1, 2}}}, Cut::None, Flat},
    {"FlatArithmeticQuality100", {.quality = 100, .arithmetic = true}, Cut::None, Flat},
};

const ExactSize Sizes[] = {
    {601, 599},      {599, 601},     {1999, 133}, {133, 1001},     {130, 127},
    {124, 124},      {125, 123},     {50, 40},    {17, 3},         {1000, 5},
    {601, 599, 300}, {333, 777, 37}, {7, 9, 1},   {1203, 901, 61},
};

// Where a picture of size lands when fitted into a square of side, centred: the longer side
// fills the square, the shorter is scaled alike and cut to whole pixels.
QRect Fitted(QSize size, int side)
{
    const bool wide = size.width() > size.height();
    const int longer = wide ? size.width() : size.height();
    const int shorter = int(std::int64_t(side) * (wide ? size.height() : size.width()) / longer);
    const QSize scaled = wide ? QSize(side, shorter) : QSize(shorter, side);
    return {QPoint((side - scaled.width()) / 2, (side - scaled.height()) / 2), scaled};
}

// A white square of side with the nearest-neighbour samples of full in place.
QImage NearestNeighbour(const QImage &full, QRect place, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < place.height(); ++y) {
        const int sourceY = int((2 * std::int64_t(y) + 1) * full.height() / (2 * place.height()));
        for (int x = 0; x < place.width(); ++x) {
            const int sourceX = int((2 * std::int64_t(x) + 1) * full.width() / (2 * place.width()));
            image.setPixel(place.x() + x, place.y() + y, full.pixel(sourceX, sourceY));
        }
    }
    return image;
}

class SampledPicture : public testing::TestWithParam<JpegKind>
{};

// Reading only the rows nearest-neighbour sampling uses, skipping the others, gives the samples
// of the full decode byte for byte, for every coding and sampling layout and many row patterns;
// where the full decode fails, the sampler fails with the same message.
TEST_P(SampledPicture, EqualsNearestNeighbourOfFullDecode)
{
    const JpegKind &kind = GetParam();
    const TempDir dir;
    const std::string path = dir.filePath("picture.jpg");
    const std::string whole = dir.filePath("whole.jpg");
    // One sampler for all sizes: what one file leaves behind must not show in the next.
    picture::PictureSampler sampler;
    for (const ExactSize &size : Sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " in " << size.side);
        testsupport::writeJpeg(kind.cut == Cut::None ? path : whole, size.width, size.height,
                               kind.pattern, kind.options);
        if (kind.cut == Cut::HalfData)
            testsupport::writeTruncatedCopy(whole, path, testsupport::Truncation::HalfData);
        else if (kind.cut == Cut::HeaderOnly)
            testsupport::writeTruncatedCopy(whole, path, testsupport::Truncation::HeaderOnly);

        const QRect place = Fitted(QSize(size.width, size.height), size.side);
        picture::Picture picture;
        picture.LoadFromFile(path);
        // Both fail alike, too, where the data end inside a later scan's tables.
        const std::string decodeError = DecodeError(picture);
        QImage sampled(size.side, size.side, QImage::Format_RGB32);
        sampled.fill(Qt::white);
        std::string sampleError;
        try {
            sampler.sampleInto(
                path, [place](QSize) { return place; }, sampled);
        } catch (const signlib::PlatformError &error) {
            sampleError = error.what();
        }
        EXPECT_EQ(sampleError, decodeError);
        if (!decodeError.empty())
            continue;
        EXPECT_EQ(sampled.format(), QImage::Format_RGB32);
        EXPECT_TRUE(sampled == NearestNeighbour(picture.Decode(), place, size.side));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SampledPicture, testing::ValuesIn(Kinds),
                         [](const testing::TestParamInfo<JpegKind> &info) {
                             return info.param.name;
                         });

// A picture file is read whole for the quiz, so its size is checked first: a sparse file that
// claims 100 GiB holds nothing, but reading it would take all the memory there is. The tile
// reads only as far as the picture goes.
TEST(PictureFileSize, HugeFileIsRefusedBeforeReading)
{
    const TempDir dir;
    const std::string previousPath = dir.filePath("previous.jpg");
    testsupport::writeJpeg(previousPath, 24, 16, testsupport::pattern);
    const std::string path = dir.filePath("huge.jpg");
    testsupport::writeJpeg(path, 64, 48, testsupport::pattern);
    ASSERT_EQ(::truncate(path.c_str(), 100LL << 30), 0);

    picture::Picture picture;
    picture.LoadFromFile(previousPath);
    EXPECT_EQ(LoadError(picture, path),
              "Datei " + path + " ist zu groß: ein Bild darf höchstens 256 MB groß sein");
    EXPECT_EQ(picture.Width(), 24);
    EXPECT_EQ(SampleError(path, QSize(64, 48)), "");
}

// --- Decoding ----------------------------------------------------------------------------------

// Four flat quadrants on 16-pixel boundaries, so that no sampling layout blurs their middles.
constexpr QRgb TopLeft = qRgb(220, 30, 40);
constexpr QRgb TopRight = qRgb(30, 200, 60);
constexpr QRgb BottomLeft = qRgb(20, 40, 210);
constexpr QRgb BottomRight = qRgb(240, 220, 30);

QRgb Quadrants(int x, int y)
{
    if (y < 32)
        return x < 32 ? TopLeft : TopRight;
    return x < 32 ? BottomLeft : BottomRight;
}

QRgb Grey(QRgb rgb)
{
    const int y =
        static_cast<int>(0.299 * qRed(rgb) + 0.587 * qGreen(rgb) + 0.114 * qBlue(rgb) + 0.5);
    return qRgb(y, y, y);
}

struct DecodeCase
{
    std::string name;
    JpegOptions options;
    int tolerance;
};

class PictureDecode : public testing::TestWithParam<DecodeCase>
{};

// Every writer layout decodes to the full size in RGB, right way round, near the colours written.
TEST_P(PictureDecode, GivesWrittenColours)
{
    const DecodeCase &row = GetParam();
    const TempDir dir;
    const std::string path = dir.filePath("quadrants.jpg");
    testsupport::writeJpeg(path, 64, 64, Quadrants, row.options);

    picture::Picture picture;
    picture.LoadFromFile(path);
    const QImage image = picture.Decode();
    ASSERT_EQ(image.size(), QSize(64, 64));
    ASSERT_EQ(image.format(), QImage::Format_RGB888);

    const bool grey = row.options.sampling == Sampling::Grey && !row.options.cmyk;
    for (const QPoint point : {QPoint(1, 1), QPoint(16, 16), QPoint(62, 1), QPoint(48, 16),
                               QPoint(1, 62), QPoint(16, 48), QPoint(62, 62), QPoint(48, 48)}) {
        const QRgb written = Quadrants(point.x(), point.y());
        const QRgb expected = grey ? Grey(written) : written;
        const QRgb actual = image.pixel(point);
        SCOPED_TRACE(testing::Message() << "pixel " << point.x() << "," << point.y());
        EXPECT_NEAR(qRed(actual), qRed(expected), row.tolerance);
        EXPECT_NEAR(qGreen(actual), qGreen(expected), row.tolerance);
        EXPECT_NEAR(qBlue(actual), qBlue(expected), row.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PictureDecode,
    testing::Values(
        DecodeCase{"Flat444Quality100", {.quality = 100, .sampling = Sampling::Yuv444}, 2},
        DecodeCase{"Sampling420", {.quality = 95, .sampling = Sampling::Yuv420}, 4},
        DecodeCase{"Sampling422", {.quality = 95, .sampling = Sampling::Yuv422}, 4},
        DecodeCase{"Sampling440", {.quality = 95, .sampling = Sampling::Yuv440}, 4},
        DecodeCase{"Sampling411", {.quality = 95, .sampling = Sampling::Yuv411}, 4},
        DecodeCase{"Greyscale", {.quality = 95, .sampling = Sampling::Grey}, 3},
        DecodeCase{"AllComponents1x2", {.quality = 95, .factors = {{1, 2}, {1, 2}, {1, 2}}}, 4},
        DecodeCase{"Progressive", {.quality = 95, .progressive = true}, 4},
        DecodeCase{"Arithmetic", {.quality = 95, .arithmetic = true}, 4},
        DecodeCase{"RestartOptimised", {.quality = 95, .restartInterval = 1, .optimize = true}, 4},
        DecodeCase{"AdobeCmyk", {.quality = 100, .cmyk = true}, 2}),
    [](const testing::TestParamInfo<DecodeCase> &info) { return info.param.name; });

enum class Damage { ClaimedHuge, ProgressiveClaimedLarge, UndefinedQuantTable };

struct DecodeFailureCase
{
    std::string name;
    Damage damage;
    int width;
    int height;
    int code;
};

class PictureDecodeFailure : public testing::TestWithParam<DecodeFailureCase>
{};

// The header loads, the decode is refused with libjpeg's code; the guards refuse oversized
// pictures before anything of their size is allocated.
TEST_P(PictureDecodeFailure, LoadsThenRefusesDecode)
{
    const DecodeFailureCase &row = GetParam();
    const TempDir dir;
    const std::string source = dir.filePath("source.jpg");
    const std::string path = dir.filePath("damaged.jpg");
    switch (row.damage) {
    case Damage::ClaimedHuge:
        testsupport::writeJpeg(source, 64, 48, testsupport::pattern);
        testsupport::writeWithClaimedSize(source, path, row.width, row.height);
        break;
    case Damage::ProgressiveClaimedLarge:
        testsupport::writeJpeg(source, 64, 48, testsupport::pattern,
                               {.progressive = true, .sampling = Sampling::Yuv444});
        testsupport::writeWithClaimedSize(source, path, row.width, row.height);
        break;
    case Damage::UndefinedQuantTable:
        testsupport::writeJpeg(source, 64, 48, testsupport::pattern);
        testsupport::writeWithUndefinedQuantTable(source, path);
        break;
    }
    ASSERT_LT(testsupport::readBytes(path).size(), 16u * 1024);

    picture::Picture picture;
    ASSERT_EQ(LoadError(picture, path), "");
    EXPECT_EQ(picture.Width(), row.width);
    EXPECT_EQ(picture.Height(), row.height);
    EXPECT_EQ(DecodeError(picture), jpegError(row.code));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PictureDecodeFailure,
    testing::Values(DecodeFailureCase{"PixelCap", Damage::ClaimedHuge, 60000, 60000,
                                      JERR_IMAGE_TOO_BIG},
                    // Under the pixel cap, but its coefficients alone would take over a gigabyte.
                    DecodeFailureCase{"LibjpegMemoryCap", Damage::ProgressiveClaimedLarge, 14000,
                                      14000, JERR_NO_BACKING_STORE},
                    DecodeFailureCase{"UndefinedQuantTable", Damage::UndefinedQuantTable, 64, 48,
                                      JERR_NO_QUANT_TABLE}),
    [](const testing::TestParamInfo<DecodeFailureCase> &info) { return info.param.name; });

struct ScanCountCase
{
    std::string name;
    int scans;
    bool refused;
};

class PictureScanCount : public testing::TestWithParam<ScanCountCase>
{};

// Each scan of a progressive file is decoded over the whole picture: a file of a few kilobytes
// with its last scan repeated thousands of times would keep the decoder busy for minutes. Beyond
// the scans any encoder writes, the picture counts as damaged, for the quiz and the tile alike.
TEST_P(PictureScanCount, ManyScansAreRefused)
{
    const ScanCountCase &row = GetParam();
    const TempDir dir;
    const std::string source = dir.filePath("source.jpg");
    const std::string path = dir.filePath("scans.jpg");
    testsupport::writeJpeg(source, 64, 48, testsupport::pattern, {.progressive = true});
    testsupport::writeWithRepeatedLastScan(source, path, row.scans);
    const std::string error = row.refused ? jpegError(JERR_BAD_PROGRESSION) : "";

    picture::Picture picture;
    ASSERT_EQ(LoadError(picture, path), "");
    EXPECT_EQ(DecodeError(picture), error);
    EXPECT_EQ(SampleError(path, QSize(64, 48)), error);
}

INSTANTIATE_TEST_SUITE_P(Files, PictureScanCount,
                         testing::Values(ScanCountCase{"AsWritten", 10, false},
                                         ScanCountCase{"AtTheLimit", 64, false},
                                         ScanCountCase{"OneTooMany", 65, true},
                                         ScanCountCase{"TwoThousand", 2000, true}),
                         [](const testing::TestParamInfo<ScanCountCase> &info) {
                             return info.param.name;
                         });

// Data that end early are no error: what is there is decoded, the rest comes out grey. (The
// block where the data run out may hold noise, so the grey is checked below the first MCU row.)
TEST(PictureDecodeTruncated, DecodesAsFarAsTheDataGo)
{
    const TempDir dir;
    const std::string full = dir.filePath("full.jpg");
    const std::string headerOnly = dir.filePath("header.jpg");
    const std::string half = dir.filePath("half.jpg");
    testsupport::writeJpeg(full, 64, 128, testsupport::pattern);
    testsupport::writeTruncatedCopy(full, headerOnly, testsupport::Truncation::HeaderOnly);
    testsupport::writeTruncatedCopy(full, half, testsupport::Truncation::HalfData);
    const QImage grey = testsupport::makeImage(64, 128, [](int, int) {
                            return qRgb(128, 128, 128);
                        }).convertToFormat(QImage::Format_RGB888);

    picture::Picture picture;
    picture.LoadFromFile(full);
    const QImage fullImage = picture.Decode();

    picture.LoadFromFile(headerOnly);
    const QImage noData = picture.Decode();
    ASSERT_EQ(noData.size(), QSize(64, 128));
    EXPECT_TRUE(noData.copy(0, 16, 64, 112) == grey.copy(0, 16, 64, 112));

    picture.LoadFromFile(half);
    const QImage halfData = picture.Decode();
    ASSERT_EQ(halfData.size(), QSize(64, 128));
    EXPECT_TRUE(halfData.copy(0, 0, 64, 16) == fullImage.copy(0, 0, 64, 16));
    EXPECT_FALSE(halfData.copy(0, 0, 64, 16) == grey.copy(0, 0, 64, 16));
    EXPECT_TRUE(halfData.copy(0, 112, 64, 16) == grey.copy(0, 112, 64, 16));
}

} // namespace
