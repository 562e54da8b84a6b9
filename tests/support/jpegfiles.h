#pragma once

#include "support/files.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Chroma subsampling of a YCbCr file, or one grey component.
enum class Sampling { Yuv444, Yuv420, Yuv422, Yuv440, Yuv411, Grey };

struct SamplingFactor
{
    int horizontal = 1;
    int vertical = 1;
};

struct JpegOptions
{
    int quality = 90;
    bool progressive = false;
    bool arithmetic = false;
    Sampling sampling = Sampling::Yuv420;
    // When not empty, the factors of the Y, Cb and Cr components, in place of sampling.
    std::vector<SamplingFactor> factors = {};
    // MCUs between restart markers; 0 writes none.
    int restartInterval = 0;
    bool optimize = false;
    // Four components, stored inverted with an Adobe marker as most CMYK writers do.
    bool cmyk = false;
    // When not 0, an Exif segment (APP1) whose first directory holds this orientation, in the
    // byte order of Intel processors (little-endian) or of Motorola ones.
    int exifOrientation = 0;
    bool exifLittleEndian = false;
};

// A pixel as 0xAARRGGBB, the layout of Qt's QRgb; the alpha byte is not written.
using Pixel = std::uint32_t;
using PixelGenerator = std::function<Pixel(int x, int y)>;

constexpr Pixel rgb(int red, int green, int blue)
{
    return 0xFF000000u | Pixel(red & 0xFF) << 16 | Pixel(green & 0xFF) << 8 | Pixel(blue & 0xFF);
}

// A picture with detail everywhere, no two neighbouring pixels alike, for tests that need some
// picture and compare what becomes of it.
constexpr Pixel pattern(int x, int y)
{
    return rgb(x * 7 % 256, y * 5 % 256, (x * y + 40) % 256);
}

// The colours of the quarters of quarters(), from the top left row by row.
constexpr Pixel QuarterColours[4] = {rgb(220, 30, 30), rgb(30, 200, 30), rgb(30, 30, 220),
                                     rgb(240, 240, 240)};

// A picture of width x height pixels whose four quarters have each a colour of their own: any
// turn or mirror of it shows.
inline PixelGenerator quarters(int width, int height)
{
    return [width, height](int x, int y) {
        return QuarterColours[(2 * y >= height ? 2 : 0) + (2 * x >= width ? 1 : 0)];
    };
}

// Compresses a picture of width x height pixels with libjpeg into path. Throws
// std::runtime_error when that fails.
void writeJpeg(const std::string &path, int width, int height, const PixelGenerator &pixel,
               const JpegOptions &options = {});

// Writes a picture that a viewer honouring its Exif orientation shows as upright, of
// uprightWidth x uprightHeight pixels: the file stores it turned and mirrored the other way, and
// carries the orientation (1 to 8) in options.exifOrientation.
void writeOrientedJpeg(const std::string &path, int uprightWidth, int uprightHeight,
                       const PixelGenerator &upright, const JpegOptions &options);

enum class Truncation {
    // Everything up to the end of the first scan header: no coded data at all.
    HeaderOnly,
    // The header and the first half of what follows it.
    HalfData,
};

// Copies a JPEG file cut short.
void writeTruncatedCopy(const std::string &source, const std::string &target, Truncation cut);

// Copies a JPEG file with its frame header claiming width x height; the data stay those of the
// source, so the file is as small as the source.
void writeWithClaimedSize(const std::string &source, const std::string &target, int width,
                          int height);

// Copies a progressive JPEG file with its last scan repeated until the file holds scans in all:
// each repetition decodes, to nothing new, over the whole picture.
void writeWithRepeatedLastScan(const std::string &source, const std::string &target, int scans);

// Copies a JPEG file with its first component pointing at a quantisation table that is never
// defined: the header reads, the pixel data cannot be decoded.
void writeWithUndefinedQuantTable(const std::string &source, const std::string &target);

// Copies a JPEG file without its quantisation tables: no decoder can rebuild its pixels.
void writeWithoutQuantTables(const std::string &source, const std::string &target);

} // namespace testsupport
