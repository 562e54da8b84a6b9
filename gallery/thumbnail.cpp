#include "gallery/thumbnail.h"

#include "picture/picturesampler.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <exception>

namespace gallery {

namespace {

// 128 bits hold every intermediate value exactly.
__extension__ typedef unsigned __int128 Wide;

int bitLength(Wide value)
{
    int bits = 0;
    while (value != 0) {
        value >>= 1;
        ++bits;
    }
    return bits;
}

// Rounds value to its top `bits` significant bits, to nearest, ties to even, the way the FPU
// rounds a result; returns it with the dropped bits as zeros.
Wide roundToSignificantBits(Wide value, int bits)
{
    const int drop = bitLength(value) - bits;
    if (drop <= 0)
        return value;
    Wide kept = value >> drop;
    const Wide rest = value & ((Wide(1) << drop) - 1);
    const Wide half = Wide(1) << (drop - 1);
    if (rest > half || (rest == half && (kept & 1) != 0))
        ++kept;
    return kept << drop;
}

// trunc(tileSize * double(shorter / longer)), with the quotient rounded first to the 64-bit
// mantissa of the x87 extended format, then to a double's 53 bits, and the product rounded to
// 64 bits again: what the FPU computes, done in integers so that it does not depend on
// the compiler's long double.
int scaledSide(int shorter, int longer, int tileSize)
{
    if (shorter <= 0 || tileSize <= 0)
        return 0;
    // The quotient as (quotient64 / 2^shift) with 2^63 <= quotient64 < 2^64. shorter <= longer
    // < 2^31, so the shifted dividend stays within 126 bits.
    int shift = 64 + bitLength(Wide(longer)) - bitLength(Wide(shorter));
    Wide quotient = (Wide(shorter) << shift) / Wide(longer);
    if (bitLength(quotient) > 64) {
        --shift;
        quotient = (Wide(shorter) << shift) / Wide(longer);
    }
    const Wide remainder = (Wide(shorter) << shift) - quotient * Wide(longer);
    if (2 * remainder > Wide(longer) || (2 * remainder == Wide(longer) && (quotient & 1) != 0))
        ++quotient;
    // Both roundings can carry into a new top bit; the value stays exact all the same.
    const Wide asDouble = roundToSignificantBits(quotient, 53);
    const Wide product = roundToSignificantBits(Wide(tileSize) * asDouble, 64);
    return static_cast<int>(product >> shift);
}

QFont failureFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // 11 pixels of character height, as the 8-point default font has at 96 dots per inch.
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    // Pure red pixels only, with the crisp, evenly spaced letters of a bitmap font.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Centred on the tile's logical size: the painter maps it to device pixels, where the font
// is rasterised at its device size.
void drawFailureWord(QImage &tile, int tileSize)
{
    const QString word = QStringLiteral("FEHLER");
    const QFont font = failureFont();
    const QFontMetrics metrics(font);
    const int x = (tileSize - metrics.horizontalAdvance(word)) / 2;
    const int y = (tileSize - metrics.height()) / 2;
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(QPoint(x, y + metrics.ascent()), word);
}

// A rectangle in the not-xor mix: a white fill leaves the inside as it is, and every outline
// pixel becomes the inverse of (frame XOR pixel), channel by channel. The outline is width
// pixels wide, each pixel mixed once.
void drawNotXorFrame(QImage &tile, QRgb frameColor, int width)
{
    const int side = tile.width();
    width = std::clamp(width, 1, (side + 1) / 2);
    const auto mix = [frameColor](QRgb *row, int from, int to) {
        for (int x = from; x < to; ++x)
            row[x] = (~(frameColor ^ row[x]) & 0x00FFFFFFu) | 0xFF000000u;
    };
    for (int y = 0; y < side; ++y) {
        auto *row = reinterpret_cast<QRgb *>(tile.scanLine(y));
        if (y < width || y >= side - width) {
            mix(row, 0, side);
        } else {
            mix(row, 0, width);
            mix(row, side - width, side);
        }
    }
}

// The tile frame is one logical pixel wide: this many device pixels.
int tileFrameWidth(qreal devicePixelRatio)
{
    return std::max(1, qRound(devicePixelRatio));
}

// A tile image of the given logical size at the device pixel ratio, filled white.
QImage blankTile(int tileSize, qreal devicePixelRatio)
{
    const int side = deviceTileSide(tileSize, devicePixelRatio);
    QImage tile(side, side, QImage::Format_RGB32);
    if (tile.isNull())
        return tile;
    tile.fill(qRgb(255, 255, 255));
    tile.setDevicePixelRatio(devicePixelRatio);
    return tile;
}

} // namespace

QSize scaledTileSize(int width, int height, int tileSize)
{
    if (width <= 0 || height <= 0)
        return {0, 0};
    if (width > height)
        return {tileSize, scaledSide(height, width, tileSize)};
    return {scaledSide(width, height, tileSize), tileSize};
}

int deviceTileSide(int tileSize, qreal devicePixelRatio)
{
    return devicePixelRatio > 1.0 ? qRound(tileSize * devicePixelRatio) : tileSize;
}

QImage pictureTile(const std::string &fileName, const TileLook &look,
                   picture::PictureSampler &sampler, std::optional<signlib::FileStamp> *stamp)
{
    const int tileSize = look.tileSize;
    const qreal ratio = std::max<qreal>(look.devicePixelRatio, 1.0);
    QImage tile = blankTile(tileSize, ratio);
    if (tile.isNull())
        return tile;
    // Placed in logical pixels as at ratio 1, then taken to device pixels edge by edge.
    const auto centred = [tileSize, ratio](QSize pictureSize) {
        const QSize scaled = scaledTileSize(pictureSize.width(), pictureSize.height(), tileSize);
        const int left = (tileSize - scaled.width()) / 2;
        const int top = (tileSize - scaled.height()) / 2;
        const auto device = [ratio](int logical) {
            return qRound(logical * ratio);
        };
        return QRect(QPoint(device(left), device(top)),
                     QPoint(device(left + scaled.width()) - 1, device(top + scaled.height()) - 1));
    };
    // Bad pixel data cost one tile, like a bad header.
    try {
        if (!sampler.sampleInto(fileName, centred, tile, stamp))
            return {};
    } catch (const std::exception &) {
        return {};
    }
    drawNotXorFrame(tile, look.frameColor, tileFrameWidth(ratio));
    return tile;
}

QImage failureTile(const TileLook &look)
{
    const qreal ratio = std::max<qreal>(look.devicePixelRatio, 1.0);
    QImage tile = blankTile(look.tileSize, ratio);
    if (tile.isNull())
        return tile;
    drawFailureWord(tile, look.tileSize);
    drawNotXorFrame(tile, look.frameColor, tileFrameWidth(ratio));
    return tile;
}

QImage shownTile(const QImage &tile, const TileLook &look, QImage *failure)
{
    if (!tile.isNull())
        return tile;
    if (failure == nullptr)
        return failureTile(look);
    if (failure->isNull())
        *failure = failureTile(look);
    return *failure;
}

void DrawThumbnail(const std::string &fileName, int tileSize, QImage &target, QRgb frameColor,
                   picture::PictureSampler &sampler)
{
    const TileLook look{tileSize, frameColor};
    target = shownTile(pictureTile(fileName, look, sampler), look);
}

} // namespace gallery
