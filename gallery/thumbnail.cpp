#include "gallery/thumbnail.h"

#include "platform/picture.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <exception>

namespace gallery {

namespace {

// 128 bits hold every intermediate value exactly.
__extension__ typedef unsigned __int128 Wide;

int BitLength(Wide value)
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
Wide RoundToSignificantBits(Wide value, int bits)
{
    const int drop = BitLength(value) - bits;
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
int ScaledSide(int shorter, int longer, int tileSize)
{
    if (shorter <= 0 || tileSize <= 0)
        return 0;
    // The quotient as (quotient64 / 2^shift) with 2^63 <= quotient64 < 2^64. shorter <= longer
    // < 2^31, so the shifted dividend stays within 126 bits.
    int shift = 64 + BitLength(Wide(longer)) - BitLength(Wide(shorter));
    Wide quotient = (Wide(shorter) << shift) / Wide(longer);
    if (BitLength(quotient) > 64) {
        --shift;
        quotient = (Wide(shorter) << shift) / Wide(longer);
    }
    const Wide remainder = (Wide(shorter) << shift) - quotient * Wide(longer);
    if (2 * remainder > Wide(longer) || (2 * remainder == Wide(longer) && (quotient & 1) != 0))
        ++quotient;
    // Both roundings can carry into a new top bit; the value stays exact all the same.
    const Wide asDouble = RoundToSignificantBits(quotient, 53);
    const Wide product = RoundToSignificantBits(Wide(tileSize) * asDouble, 64);
    return static_cast<int>(product >> shift);
}

QFont FailureFont()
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

void DrawFailureWord(QImage &tile)
{
    const QString word = QStringLiteral("FEHLER");
    const QFont font = FailureFont();
    const QFontMetrics metrics(font);
    const int x = (tile.width() - metrics.horizontalAdvance(word)) / 2;
    const int y = (tile.height() - metrics.height()) / 2;
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(QPoint(x, y + metrics.ascent()), word);
}

// A rectangle in the not-xor mix: a white fill leaves the inside as it is, and every outline
// pixel becomes the inverse of (frame XOR pixel), channel by channel.
void DrawNotXorFrame(QImage &tile, QRgb frameColor)
{
    const int last = tile.width() - 1;
    const auto mix = [&tile, frameColor](int x, int y) {
        auto *pixel = reinterpret_cast<QRgb *>(tile.scanLine(y)) + x;
        *pixel = (~(frameColor ^ *pixel) & 0x00FFFFFFu) | 0xFF000000u;
    };
    for (int x = 0; x <= last; ++x) {
        mix(x, 0);
        if (last > 0)
            mix(x, last);
    }
    for (int y = 1; y < last; ++y) {
        mix(0, y);
        mix(last, y);
    }
}

} // namespace

QSize ScaledTileSize(int width, int height, int tileSize)
{
    if (width <= 0 || height <= 0)
        return {0, 0};
    if (width > height)
        return {tileSize, ScaledSide(height, width, tileSize)};
    return {ScaledSide(width, height, tileSize), tileSize};
}

QImage PictureTile(const std::string &fileName, int tileSize, QRgb frameColor,
                   platform::PictureSampler &sampler, std::optional<platform::FileStamp> *stamp)
{
    QImage tile(tileSize, tileSize, QImage::Format_RGB32);
    if (tile.isNull())
        return tile;
    tile.fill(qRgb(255, 255, 255));
    const auto centred = [tileSize](QSize pictureSize) {
        const QSize scaled = ScaledTileSize(pictureSize.width(), pictureSize.height(), tileSize);
        return QRect(QPoint((tileSize - scaled.width()) / 2, (tileSize - scaled.height()) / 2),
                     scaled);
    };
    // Bad pixel data cost one tile, like a bad header.
    try {
        if (!sampler.SampleInto(fileName, centred, tile, stamp))
            return {};
    } catch (const std::exception &) {
        return {};
    }
    DrawNotXorFrame(tile, frameColor);
    return tile;
}

QImage FailureTile(int tileSize, QRgb frameColor)
{
    QImage tile(tileSize, tileSize, QImage::Format_RGB32);
    if (tile.isNull())
        return tile;
    tile.fill(qRgb(255, 255, 255));
    DrawFailureWord(tile);
    DrawNotXorFrame(tile, frameColor);
    return tile;
}

void DrawThumbnail(const std::string &fileName, int tileSize, QImage &target, QRgb frameColor,
                   platform::PictureSampler &sampler)
{
    target = PictureTile(fileName, tileSize, frameColor, sampler);
    if (target.isNull())
        target = FailureTile(tileSize, frameColor);
}

} // namespace gallery
