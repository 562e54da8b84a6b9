// "lotsmar.png": the window's icon, the give-way sign in four colours of the standard 16-colour
// palette with a 1-bit transparent ground.

#include "outputs.h"
#include "pngfile.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QSet>
#include <QSize>

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {

constexpr QSize IconSize{32, 32};

// The standard 16-colour palette.
QList<QRgb> standardPalette()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// Signed distance from p to a convex polygon, negative inside.
qreal signedDistance(const QPolygonF &polygon, QPointF p)
{
    qreal nearest = 1e9;
    bool inside = true;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % polygon.size()];
        const QPointF ab = b - a;
        const QPointF ap = p - a;
        const qreal t =
            std::clamp(QPointF::dotProduct(ap, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
        const QPointF d = ap - t * ab;
        nearest = std::min(nearest, std::hypot(d.x(), d.y()));
        // Clockwise on screen: the inside lies to the right of every edge.
        if (ab.x() * ap.y() - ab.y() * ap.x() < 0)
            inside = false;
    }
    return inside ? -nearest : nearest;
}

// The triangle whose sides lie the given distance inside those of the triangle.
QPolygonF insetTriangle(const QPolygonF &triangle, qreal distance)
{
    const auto length = [](QPointF v) {
        return std::hypot(v.x(), v.y());
    };
    const qreal a = length(triangle[2] - triangle[1]);
    const qreal b = length(triangle[0] - triangle[2]);
    const qreal c = length(triangle[1] - triangle[0]);
    const QPointF incentre = (a * triangle[0] + b * triangle[1] + c * triangle[2]) / (a + b + c);
    const QPointF ab = triangle[1] - triangle[0];
    const QPointF ac = triangle[2] - triangle[0];
    const qreal area = std::abs(ab.x() * ac.y() - ab.y() * ac.x()) / 2;
    const qreal inradius = 2 * area / (a + b + c);
    QPolygonF inset;
    for (const QPointF corner : triangle)
        inset << incentre + (corner - incentre) * ((inradius - distance) / inradius);
    return inset;
}

QImage drawIcon()
{
    // Give-way: a triangle on its point, the corners slightly rounded. A pixel belongs to the
    // sign when its centre does, so the edges stay crisp without smoothing. The sides fall
    // five rows for every three columns, close to the sign's 60 degrees but with evenly
    // repeating steps, which a slope of root three would not give.
    const qreal width = 32.0;
    const qreal height = width / 2 * 5 / 3;
    const qreal top = 3.5;
    const qreal centreX = IconSize.width() / 2.0;
    const qreal rounding = 1.5;
    const QPolygonF core =
        insetTriangle({QPointF(centreX + width / 2, top), QPointF(centreX, top + height),
                       QPointF(centreX - width / 2, top)},
                      rounding);
    const auto inSign = [&](int x, int y) {
        return signedDistance(core, QPointF(x + 0.5, y + 0.5)) < rounding;
    };

    // The border is counted in whole pixels from the sign's edge in each row, so the white
    // field's steps repeat those of the edge and the band keeps one width all the way down.
    const int topBorderRows = 4;
    const int sideBorderColumns = 5;
    enum Index : uint { Transparent, Maroon, Red, White };
    QImage icon(IconSize, QImage::Format_Indexed8);
    icon.setColorTable({qRgba(0, 0, 0, 0), qRgb(128, 0, 0), qRgb(255, 0, 0), qRgb(255, 255, 255)});
    icon.fill(Transparent);
    int firstRow = -1;
    for (int y = 0; y < icon.height(); ++y) {
        int left = 0;
        while (left < icon.width() && !inSign(left, y))
            ++left;
        if (left == icon.width())
            continue;
        if (firstRow < 0)
            firstRow = y;
        const int right = icon.width() - 1 - left; // the sign is centred
        for (int x = left; x <= right; ++x) {
            Index index = White;
            if (!inSign(x - 1, y) || !inSign(x + 1, y) || !inSign(x, y - 1) || !inSign(x, y + 1))
                index = Maroon; // the dark contour
            else if (y < firstRow + topBorderRows || x < left + sideBorderColumns ||
                     x > right - sideBorderColumns)
                index = Red;
            icon.setPixel(x, y, index);
        }
    }
    return icon;
}

QString verifyIcon(const QDir &folder, QStringList &problems)
{
    const auto png = readPng(folder.filePath(QStringLiteral("lotsmar.png")), problems);
    if (!png)
        return {};
    if (QSize(png->width, png->height) != IconSize) {
        problems << QStringLiteral("is %1x%2").arg(png->width).arg(png->height);
        return {};
    }
    const QImage image = png->image.convertToFormat(QImage::Format_ARGB32);
    const QList<QRgb> paletteList = standardPalette();
    const QSet<QRgb> palette(paletteList.cbegin(), paletteList.cend());
    QSet<QRgb> used;
    int partialAlpha = 0;
    int offPalette = 0;
    int asymmetric = 0;
    QRect opaque;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const QRgb mirrored = image.pixel(image.width() - 1 - x, y);
            if ((qAlpha(c) == 0) != (qAlpha(mirrored) == 0) || (qAlpha(c) != 0 && c != mirrored))
                ++asymmetric;
            if (qAlpha(c) == 0)
                continue;
            if (qAlpha(c) != 255) {
                ++partialAlpha;
                continue;
            }
            opaque |= QRect(x, y, 1, 1);
            used.insert(c);
            offPalette += !palette.contains(c);
        }
    }
    const auto rowWidth = [&image](int y) {
        int width = 0;
        for (int x = 0; x < image.width(); ++x)
            width += qAlpha(image.pixel(x, y)) != 0;
        return width;
    };
    if (partialAlpha > 0)
        problems << QStringLiteral("%1 pixels neither transparent nor opaque").arg(partialAlpha);
    if (offPalette > 0)
        problems << QStringLiteral("%1 pixels off the 16-colour palette").arg(offPalette);
    if (asymmetric > 0)
        problems << QStringLiteral("%1 pixels differ from their mirror image").arg(asymmetric);
    const QSet<QRgb> signColours{qRgb(255, 0, 0), qRgb(128, 0, 0), qRgb(255, 255, 255)};
    if (!used.contains(signColours))
        problems << QStringLiteral("lacks red, maroon or white");
    if (opaque.isEmpty() || rowWidth(opaque.top()) < 24 || rowWidth(opaque.bottom()) > 4 ||
        image.rect() == opaque)
        problems << QStringLiteral("is no triangle on its point on a transparent ground");
    return QStringLiteral("1-bit alpha, %1 palette colours, symmetric triangle %2")
        .arg(used.size())
        .arg(describe(opaque));
}

} // namespace

QList<Output> windowIconOutputs()
{
    return {{QStringLiteral("lotsmar.png"), [] { return pngBytes(drawIcon()); }, &verifyIcon}};
}

} // namespace pictures
