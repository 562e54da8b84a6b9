#include "methods.h"

#include "gallery/thumbnail.h"
#include "picture/jpegguard.h"
#include "picture/picture.h"
#include "picture/picturesampler.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace bench {

namespace {

constexpr int Tile = gallery::TileSize;

int SourceIndex(int target, int sourceLength, int targetLength)
{
    return int((2 * std::int64_t(target) + 1) * sourceLength / (2 * std::int64_t(targetLength)));
}

// The one-pixel frame in the not-xor mix.
void MixFrame(QImage &tile)
{
    const int last = Tile - 1;
    const auto mix = [&tile](int x, int y) {
        auto *pixel = reinterpret_cast<QRgb *>(tile.scanLine(y)) + x;
        *pixel = (~(FrameColor ^ *pixel) & 0x00FFFFFFu) | 0xFF000000u;
    };
    for (int x = 0; x <= last; ++x) {
        mix(x, 0);
        mix(x, last);
    }
    for (int y = 1; y < last; ++y) {
        mix(0, y);
        mix(last, y);
    }
}

// Samples a w x h RGB888 buffer into a new tile, centred, and mixes the frame in.
QImage TileFromRgb(const unsigned char *rgb, int width, int height, std::size_t stride,
                   int fullWidth, int fullHeight)
{
    QImage tile(Tile, Tile, QImage::Format_RGB32);
    tile.fill(qRgb(255, 255, 255));
    const QSize scaled = gallery::scaledTileSize(fullWidth, fullHeight, Tile);
    const int left = (Tile - scaled.width()) / 2;
    const int top = (Tile - scaled.height()) / 2;
    std::vector<int> columns(std::size_t(scaled.width()));
    for (int x = 0; x < scaled.width(); ++x)
        columns[std::size_t(x)] = SourceIndex(x, width, scaled.width());
    for (int y = 0; y < scaled.height(); ++y) {
        const unsigned char *from =
            rgb + stride * std::size_t(SourceIndex(y, height, scaled.height()));
        auto *to = reinterpret_cast<QRgb *>(tile.scanLine(top + y)) + left;
        for (int x = 0; x < scaled.width(); ++x) {
            const unsigned char *pixel = from + 3 * columns[std::size_t(x)];
            to[x] = qRgb(pixel[0], pixel[1], pixel[2]);
        }
    }
    MixFrame(tile);
    return tile;
}

struct ScaledJob
{
    const std::vector<unsigned char> *file;
    std::vector<unsigned char> *pixels;
    int width = 0;
    int height = 0;
    int outputWidth = 0;
    int outputHeight = 0;
};

std::vector<unsigned char> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs under libjpeg's error guard: only plain data.
void DecodeScaled(jpeg_decompress_struct *info, ScaledJob *job)
{
    jpeg_create_decompress(info);
    jpeg_mem_src(info, job->file->data(), static_cast<unsigned long>(job->file->size()));
    jpeg_read_header(info, TRUE);
    job->width = int(info->image_width);
    job->height = int(info->image_height);
    const QSize scaled = gallery::scaledTileSize(job->width, job->height, Tile);
    int eighths = 1;
    while (eighths < 8 && ((job->width * eighths + 7) / 8 < scaled.width() ||
                           (job->height * eighths + 7) / 8 < scaled.height()))
        ++eighths;
    info->scale_num = unsigned(eighths);
    info->scale_denom = 8;
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    job->outputWidth = int(info->output_width);
    job->outputHeight = int(info->output_height);
    job->pixels->resize(std::size_t(job->outputWidth) * std::size_t(job->outputHeight) * 3);
    while (info->output_scanline < info->output_height) {
        JSAMPROW row[1] = {job->pixels->data() +
                           std::size_t(info->output_scanline) * std::size_t(job->outputWidth) * 3};
        jpeg_read_scanlines(info, row, 1);
    }
    jpeg_finish_decompress(info);
}

} // namespace

QImage ProjectTile(const std::string &path, picture::PictureSampler &sampler)
{
    return gallery::pictureTile(path, {Tile, FrameColor}, sampler);
}

// The tile by a full decode: the whole picture decoded, sampled into a bitmap of the scaled
// size, copied onto a white tile, the frame mixed in.
QImage FullDecodeTile(const std::string &path)
{
    picture::Picture picture;
    picture.LoadFromFile(path);
    const QImage full = picture.Decode();
    const QSize size = gallery::scaledTileSize(full.width(), full.height(), Tile);
    QImage scaled(size, QImage::Format_RGB32);
    std::vector<int> columns(std::size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[std::size_t(x)] = SourceIndex(x, full.width(), size.width());
    for (int y = 0; y < size.height(); ++y) {
        const uchar *from = full.constScanLine(SourceIndex(y, full.height(), size.height()));
        auto *to = reinterpret_cast<QRgb *>(scaled.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const uchar *pixel = from + 3 * columns[std::size_t(x)];
            to[x] = qRgb(pixel[0], pixel[1], pixel[2]);
        }
    }
    QImage tile(Tile, Tile, QImage::Format_RGB32);
    tile.fill(qRgb(255, 255, 255));
    const int left = (Tile - size.width()) / 2;
    const int top = (Tile - size.height()) / 2;
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(tile.scanLine(top + y) + std::size_t(left) * sizeof(QRgb),
                    scaled.constScanLine(y), std::size_t(size.width()) * sizeof(QRgb));
    MixFrame(tile);
    return tile;
}

QImage ScaledDecodeTile(const std::string &path)
{
    const std::vector<unsigned char> file = ReadFile(path);
    std::vector<unsigned char> pixels;
    ScaledJob job{&file, &pixels};
    jpeg_decompress_struct info{};
    picture::JpegErrors errors{};
    picture::useJpegErrors(info, errors);
    const bool decoded =
        picture::runJpegGuarded(errors, [&info, &job] { DecodeScaled(&info, &job); }) == 0;
    jpeg_destroy_decompress(&info);
    if (!decoded)
        throw std::runtime_error("cannot decode " + path);
    return TileFromRgb(pixels.data(), job.outputWidth, job.outputHeight,
                       std::size_t(job.outputWidth) * 3, job.width, job.height);
}

} // namespace bench
