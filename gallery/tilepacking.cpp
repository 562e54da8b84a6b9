#include "gallery/tilepacking.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <zstd.h>

namespace gallery {

namespace {

// zstd's fastest level packs a tile in a small part of what decoding it cost, and unpacks it
// at every level equally fast; higher ones gain next to nothing on tiles.
constexpr int CompressionLevel = 1;

} // namespace

// Each row's bytes as differences from the pixel before, which flat colours and gradients
// turn into runs of small values; three bytes a pixel, the alpha being always opaque. zstd adds
// a checksum of its own, so that damaged bytes fail to unpack rather than show.
QByteArray packTile(const QImage &tile)
{
    if (tile.isNull() || tile.format() != QImage::Format_RGB32)
        return {};
    const int width = tile.width();
    const int height = tile.height();
    std::vector<unsigned char> filtered(std::size_t(width) * std::size_t(height) * 3);
    unsigned char *out = filtered.data();
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(tile.constScanLine(y));
        QRgb previous = 0;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = row[x];
            *out++ = static_cast<unsigned char>(qRed(pixel) - qRed(previous));
            *out++ = static_cast<unsigned char>(qGreen(pixel) - qGreen(previous));
            *out++ = static_cast<unsigned char>(qBlue(pixel) - qBlue(previous));
            previous = pixel;
        }
    }
    thread_local const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(
        ZSTD_createCCtx(), &ZSTD_freeCCtx);
    if (!context ||
        ZSTD_isError(
            ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, CompressionLevel)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1)))
        return {};
    QByteArray packed(qsizetype(ZSTD_compressBound(filtered.size())), Qt::Uninitialized);
    const std::size_t size = ZSTD_compress2(
        context.get(), packed.data(), std::size_t(packed.size()), filtered.data(), filtered.size());
    if (ZSTD_isError(size))
        return {};
    packed.resize(qsizetype(size));
    return packed;
}

QImage unpackTile(const QByteArray &packed, const TileLook &look)
{
    const qreal ratio = std::max<qreal>(look.devicePixelRatio, 1.0);
    const int side = deviceTileSide(look.tileSize, ratio);
    if (packed.isEmpty() || side <= 0)
        return {};
    const std::size_t bytes = std::size_t(side) * std::size_t(side) * 3;
    // Only a tile of exactly this size will do.
    if (ZSTD_getFrameContentSize(packed.constData(), std::size_t(packed.size())) != bytes)
        return {};
    thread_local const std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(
        ZSTD_createDCtx(), &ZSTD_freeDCtx);
    std::vector<unsigned char> filtered(bytes);
    const std::size_t size =
        context ? ZSTD_decompressDCtx(context.get(), filtered.data(), bytes, packed.constData(),
                                      std::size_t(packed.size()))
                : 0;
    if (ZSTD_isError(size) || size != bytes)
        return {};
    QImage tile(side, side, QImage::Format_RGB32);
    if (tile.isNull())
        return {};
    const unsigned char *in = filtered.data();
    for (int y = 0; y < side; ++y) {
        auto *row = reinterpret_cast<QRgb *>(tile.scanLine(y));
        unsigned char red = 0;
        unsigned char green = 0;
        unsigned char blue = 0;
        for (int x = 0; x < side; ++x, in += 3) {
            red = static_cast<unsigned char>(red + in[0]);
            green = static_cast<unsigned char>(green + in[1]);
            blue = static_cast<unsigned char>(blue + in[2]);
            row[x] = qRgb(red, green, blue);
        }
    }
    tile.setDevicePixelRatio(ratio);
    return tile;
}

} // namespace gallery
