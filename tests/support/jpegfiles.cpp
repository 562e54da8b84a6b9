/*
 * Makes JPEG files with libjpeg for picture tests, and damaged copies of them. writeJpeg turns a
 * pixel generator into packed RGB or CMYK rows and runs Compress under the picture module's error
 * guard; all of Compress's input travels in a plain CompressJob, because libjpeg may longjmp out
 * of it. writeOrientedJpeg stores a picture turned so that its Exif orientation shows it upright.
 * The copy functions read a finished file, locate header segments with FindSegment, which walks
 * only the headers before the first scan, and patch, cut or repeat bytes before writing the copy.
 */
#include "support/jpegfiles.h"

#include "picture/jpegguard.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace testsupport {

namespace {

// What the compressor needs, in plain data: the libjpeg calls below may longjmp and must not
// skip any destructor.
struct CompressJob
{
    // Each pointer borrows a local of writeJpeg, and every one of those locals outlives the
    // guarded call.
    std::FILE *file = nullptr;
    const unsigned char *pixels = nullptr;
    int width = 0;
    int height = 0;
    const JpegOptions *options = nullptr;
    const std::vector<unsigned char> *exif = nullptr;
};

// Must run after jpeg_set_defaults, which resets the colour space and the sampling factors.
void SetSampling(jpeg_compress_struct *info, const JpegOptions &options)
{
    // CMYK keeps the factors jpeg_set_defaults chose.
    if (options.cmyk)
        return;
    if (options.sampling == Sampling::Grey) {
        jpeg_set_colorspace(info, JCS_GRAYSCALE);
        return;
    }
    // Only luma is subsampled; Cb and Cr stay at 1x1. Yuv420 thus gives Y a 2x2 factor, which
    // halves chroma in both directions.
    SamplingFactor luma{1, 1};
    switch (options.sampling) {
    case Sampling::Yuv444:
        luma = {1, 1};
        break;
    case Sampling::Yuv420:
        luma = {2, 2};
        break;
    case Sampling::Yuv422:
        luma = {2, 1};
        break;
    case Sampling::Yuv440:
        luma = {1, 2};
        break;
    case Sampling::Yuv411:
        luma = {4, 1};
        break;
    case Sampling::Grey:
        break;
    }
    for (int c = 0; c < info->num_components; ++c) {
        // Explicit factors win component by component, and components past their end get 1x1; with
        // none given, Y takes luma. For example, factors {{2,1}} give Y 2x1 and Cb and Cr 1x1.
        const SamplingFactor factor = std::size_t(c) < options.factors.size()
                                          ? options.factors[std::size_t(c)]
                                      : options.factors.empty() && c == 0 ? luma
                                                                          : SamplingFactor{1, 1};
        info->comp_info[c].h_samp_factor = factor.horizontal;
        info->comp_info[c].v_samp_factor = factor.vertical;
    }
}

void WriteRows(jpeg_compress_struct *info, const CompressJob &job)
{
    // Rows are packed with no padding: a picture 10 pixels wide in RGB has 30 bytes per row.
    const std::size_t rowBytes = std::size_t(job.width) * std::size_t(info->input_components);
    while (info->next_scanline < info->image_height) {
        JSAMPROW row[1] = {
            const_cast<unsigned char *>(job.pixels + rowBytes * info->next_scanline)};
        // jpeg_write_scanlines advances next_scanline, which ends the loop.
        jpeg_write_scanlines(info, row, 1);
    }
}

// "Exif", then a TIFF header and one directory with the orientation as its only entry.
std::vector<unsigned char> ExifSegment(int orientation, bool littleEndian)
{
    // The segment holds 6 bytes of "Exif" and two zeros, then an 8-byte TIFF header, a 2-byte
    // entry count, one 12-byte entry and a 4-byte next offset: 32 bytes.
    std::vector<unsigned char> segment = {'E', 'x', 'i', 'f', 0, 0};
    const auto put = [&segment, littleEndian](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = littleEndian ? 8 * i : 8 * (bytes - 1 - i);
            segment.push_back(static_cast<unsigned char>(value >> shift & 0xFF));
        }
    };
    // "II" marks little-endian and "MM" big-endian; put honours the same choice.
    segment.push_back(littleEndian ? 'I' : 'M');
    segment.push_back(littleEndian ? 'I' : 'M');
    // 42 identifies the TIFF header.
    put(42, 2);
    // The first directory follows the header.
    put(8, 4);
    put(1, 2);
    // Orientation, type SHORT, one value, held in the first two bytes of the value field.
    put(0x0112, 2);
    // Type 3 is SHORT.
    put(3, 2);
    put(1, 4);
    put(std::uint32_t(orientation), 2);
    // Pads the 2-byte value to the entry's 4-byte value field.
    put(0, 2);
    // No further directory.
    put(0, 4);
    return segment;
}

// Runs under libjpeg's error guard.
void Compress(jpeg_compress_struct *info, const CompressJob &job)
{
    const JpegOptions &options = *job.options;
    // Creating the compressor must come first; libjpeg requires in_color_space to be set before
    // jpeg_set_defaults.
    jpeg_create_compress(info);
    jpeg_stdio_dest(info, job.file);
    info->image_width = JDIMENSION(job.width);
    info->image_height = JDIMENSION(job.height);
    info->input_components = options.cmyk ? 4 : 3;
    info->in_color_space = options.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(info);
    SetSampling(info, options);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(info, options.quality, TRUE);
    info->arith_code = options.arithmetic ? TRUE : FALSE;
    info->optimize_coding = options.optimize ? TRUE : FALSE;
    info->restart_interval = static_cast<unsigned>(options.restartInterval);
    if (options.progressive)
        jpeg_simple_progression(info);
    // TRUE writes every table. Markers may be written only between start and the first scanline,
    // so the Exif APP1 segment follows the headers libjpeg writes itself.
    jpeg_start_compress(info, TRUE);
    if (job.exif != nullptr)
        jpeg_write_marker(info, JPEG_APP0 + 1, job.exif->data(), unsigned(job.exif->size()));
    WriteRows(info, job);
    // Finishing writes the end-of-image marker and empties libjpeg's buffer into the FILE.
    jpeg_finish_compress(info);
}

// Lets the unique_ptr close the file on every exit from writeJpeg, including each throw.
struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// One marker segment of a JPEG file: the offset of its 0xFF, its code, and where its payload
// (after the two length bytes) begins and ends.
struct Segment
{
    std::size_t start = 0;
    unsigned char code = 0;
    std::size_t payload = 0;
    std::size_t end = 0;
};

// The SOF0 to SOF15 codes, leaving out C4 (Huffman tables), C8 and CC (arithmetic conditioning).
bool IsFrameHeader(unsigned char code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// The first segment whose code satisfies wanted, searched among the headers before the first
// scan's data.
template<typename Wanted>
Segment FindSegment(const std::vector<unsigned char> &bytes, Wanted wanted)
{
    // Starts past the start-of-image marker. A byte other than 0xFF where a marker should be ends
    // the search.
    std::size_t pos = 2;
    while (pos + 4 <= bytes.size()) {
        if (bytes[pos] != 0xFF)
            break;
        std::size_t codePos = pos + 1;
        // Skips fill bytes of 0xFF before the code.
        while (codePos < bytes.size() && bytes[codePos] == 0xFF)
            ++codePos;
        if (codePos + 2 >= bytes.size())
            break;
        Segment segment;
        segment.start = pos;
        segment.code = bytes[codePos];
        // The length counts its own two bytes: with the code at offset 3 and a length of 16, the
        // payload starts at 6 and the segment ends at 20.
        const std::size_t length = std::size_t(bytes[codePos + 1]) << 8 | bytes[codePos + 2];
        segment.payload = codePos + 3;
        segment.end = codePos + 1 + length;
        if (wanted(segment.code))
            return segment;
        // Entropy-coded data follow the scan header, so the walk stops there.
        if (segment.code == 0xDA)
            break;
        pos = segment.end;
    }
    throw std::runtime_error("JPEG segment not found");
}

void PutBigEndian16(std::vector<unsigned char> &bytes, std::size_t at, int value)
{
    // at throws std::out_of_range instead of writing past the end of the file.
    bytes.at(at) = static_cast<unsigned char>(value >> 8 & 0xFF);
    bytes.at(at + 1) = static_cast<unsigned char>(value & 0xFF);
}

} // namespace

void writeJpeg(const std::string &path, int width, int height, const PixelGenerator &pixel,
               const JpegOptions &options)
{
    const int components = options.cmyk ? 4 : 3;
    std::vector<unsigned char> pixels;
    // Four bytes per pixel covers CMYK too, so the buffer never grows.
    pixels.reserve(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel rgb = pixel(x, y);
            // Red comes from bits 16 to 23 of the generator's pixel, green from 8 to 15, blue from
            // 0 to 7.
            pixels.push_back(static_cast<unsigned char>(rgb >> 16 & 0xFF));
            pixels.push_back(static_cast<unsigned char>(rgb >> 8 & 0xFF));
            pixels.push_back(static_cast<unsigned char>(rgb & 0xFF));
            // Inverted CMYK: no black ink is stored as 255, and 255 - cyan ink equals red.
            if (components == 4)
                pixels.push_back(255);
        }
    }

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throw std::runtime_error("cannot write " + path);
    CompressJob job;
    job.file = file.get();
    job.pixels = pixels.data();
    job.width = width;
    job.height = height;
    job.options = &options;
    const std::vector<unsigned char> exif =
        ExifSegment(options.exifOrientation, options.exifLittleEndian);
    // The segment is always built, but it is attached only for a nonzero orientation.
    if (options.exifOrientation != 0)
        job.exif = &exif;

    jpeg_compress_struct info{};
    picture::JpegErrors errors{};
    // The error handler is installed before the guarded call, which creates the compressor.
    picture::useJpegErrors(info, errors);
    const int code = picture::runJpegGuarded(errors, [&info, &job] { Compress(&info, job); });
    // Destroying the compressor runs whether or not compression failed.
    jpeg_destroy_compress(&info);
    if (code != 0)
        throw std::runtime_error("libjpeg refused to write " + path + ": message " +
                                 std::to_string(code));
    // Flushing here reports a failed write that stdio buffering has held back so far.
    if (std::fflush(file.get()) != 0)
        throw std::runtime_error("cannot write " + path);
}

void writeOrientedJpeg(const std::string &path, int uprightWidth, int uprightHeight,
                       const PixelGenerator &upright, const JpegOptions &options)
{
    const int orientation = options.exifOrientation;
    // Orientations 5 to 8 turn the picture by a quarter, so the stored width and height swap.
    const bool quarterTurn = orientation >= 5 && orientation <= 8;
    const int width = quarterTurn ? uprightHeight : uprightWidth;
    const int height = quarterTurn ? uprightWidth : uprightHeight;
    // Where the stored pixel (x, y) stands in the upright picture, as Exif defines each value.
    const auto shownAt = [orientation, width, height](int x, int y) -> std::pair<int, int> {
        switch (orientation) {
        case 2:
            return {width - 1 - x, y};
        case 3:
            return {width - 1 - x, height - 1 - y};
        case 4:
            return {x, height - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {height - 1 - y, x};
        case 7:
            return {height - 1 - y, width - 1 - x};
        case 8:
            return {y, width - 1 - x};
        default:
            return {x, y};
        }
    };
    writeJpeg(
        path, width, height,
        [&upright, shownAt](int x, int y) {
            const auto [uprightX, uprightY] = shownAt(x, y);
            return upright(uprightX, uprightY);
        },
        options);
}

void writeTruncatedCopy(const std::string &source, const std::string &target, Truncation cut)
{
    std::vector<unsigned char> bytes = readBytes(source);
    // headerEnd is the end of the first scan header.
    const std::size_t headerEnd =
        FindSegment(bytes, [](unsigned char code) { return code == 0xDA; }).end;
    const std::size_t keep =
        cut == Truncation::HeaderOnly ? headerEnd : headerEnd + (bytes.size() - headerEnd) / 2;
    bytes.resize(keep);
    writeBytes(target, bytes);
}

void writeWithClaimedSize(const std::string &source, const std::string &target, int width,
                          int height)
{
    std::vector<unsigned char> bytes = readBytes(source);
    // Frame header payload: precision, height, width, components.
    const std::size_t payload = FindSegment(bytes, IsFrameHeader).payload;
    // The payload holds precision at 0, height at 1 and width at 3, each size in two big-endian
    // bytes.
    PutBigEndian16(bytes, payload + 1, height);
    PutBigEndian16(bytes, payload + 3, width);
    writeBytes(target, bytes);
}

void writeWithRepeatedLastScan(const std::string &source, const std::string &target, int scans)
{
    std::vector<unsigned char> bytes = readBytes(source);
    int written = 0;
    std::size_t lastScan = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        // Counts the scans and remembers where the last one starts.
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
            ++written;
            lastScan = i;
        }
    }
    // A scan's data never hold a marker, so the last one runs up to the end-of-image marker.
    const std::size_t end = bytes.size() - 2;
    // Throws when the file has no scan, already holds more scans than asked for, or does not end
    // in the end-of-image marker.
    if (written == 0 || written > scans || bytes[end] != 0xFF || bytes[end + 1] != 0xD9)
        throw std::runtime_error("no scans to repeat in " + source);
    const std::vector<unsigned char> scan(bytes.begin() + long(lastScan),
                                          bytes.begin() + long(end));
    std::vector<unsigned char> repeated(bytes.begin(), bytes.begin() + long(end));
    // A file of 6 scans asked to hold 10 gets 4 copies of its last scan, inserted before the
    // end-of-image marker.
    for (; written < scans; ++written)
        repeated.insert(repeated.end(), scan.begin(), scan.end());
    repeated.insert(repeated.end(), bytes.begin() + long(end), bytes.end());
    writeBytes(target, repeated);
}

void writeWithUndefinedQuantTable(const std::string &source, const std::string &target)
{
    std::vector<unsigned char> bytes = readBytes(source);
    // The first component's entry follows the 6 bytes of precision, size and count; its third
    // byte names the quantisation table. The writer defines tables 0 and 1 only.
    const std::size_t payload = FindSegment(bytes, IsFrameHeader).payload;
    // The first component's entry is its id, its sampling byte, then its table number.
    bytes.at(payload + 6 + 2) = 3;
    writeBytes(target, bytes);
}

void writeWithoutQuantTables(const std::string &source, const std::string &target)
{
    const std::vector<unsigned char> bytes = readBytes(source);
    std::vector<unsigned char> kept(bytes.begin(), bytes.begin() + 2);
    std::size_t pos = 2;
    // Walks the segments up to the first scan header without skipping fill bytes, dropping only
    // those coded 0xDB (quantisation tables).
    while (pos + 4 <= bytes.size() && bytes[pos] == 0xFF && bytes[pos + 1] != 0xDA) {
        const std::size_t end = pos + 2 + (std::size_t(bytes[pos + 2]) << 8 | bytes[pos + 3]);
        if (bytes[pos + 1] != 0xDB)
            kept.insert(kept.end(), bytes.begin() + long(pos), bytes.begin() + long(end));
        pos = end;
    }
    // The scan header and everything after it are copied unchanged.
    kept.insert(kept.end(), bytes.begin() + long(pos), bytes.end());
    writeBytes(target, kept);
}

} // namespace testsupport
