// The desktop's application icon: the give-way sign, a white triangle on its point with a red
// band, drawn at each size the icon theme asks for and once as a scalable drawing.

#include "outputs.h"
#include "pngfile.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QSvgRenderer>

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace appicon {

using pictures::describe;
using pictures::readPng;

namespace {

constexpr QRgb SignRed = 0xffcc0605; // traffic red, RAL 3020
constexpr QRgb SignWhite = 0xffffffff;

// The sizes of the hicolor theme's fixed-size folders, as the build installs them.
QList<int> iconSizes()
{
    return {LOTSMAR_ICON_SIZES};
}

// The largest size, which the scalable drawing takes.
int largestSize()
{
    const QList<int> sizes = iconSizes();
    return *std::max_element(sizes.cbegin(), sizes.cend());
}

QString pngName(int size)
{
    return QStringLiteral("lotsmar-%1.png").arg(size);
}

QString svgName()
{
    return QStringLiteral("lotsmar.svg");
}

// An equilateral triangle on its point, given by its centre and the distance from the centre
// to its sides; the corners rounded by cornerRadius, measured at the outline.
struct Triangle
{
    QPointF centre;
    qreal inradius = 0;
    qreal cornerRadius = 0;

    // Corners of the triangle whose rounded outline this is: the outline lies cornerRadius
    // outside its sides. Clockwise on screen from the top right.
    QList<QPointF> coreCorners() const;
    qreal top() const { return centre.y() - inradius; }
};

// The plate, its red band and the white field, in the order they are painted. The top edges
// of the plate and of the white field lie on whole pixels.
struct Layout
{
    int size = 0;
    Triangle plate;
    Triangle band;
    Triangle field;
};

const qreal Root3 = std::sqrt(3.0);

struct Layer
{
    Triangle shape;
    QRgb colour;
};

QList<Layer> layers(const Layout &l)
{
    QList<Layer> painted;
    // Below 32 pixels the rim would be a fraction of a pixel that only blurs the red edge.
    if (l.plate.inradius > l.band.inradius)
        painted.append({l.plate, SignWhite});
    painted.append({l.band, SignRed});
    painted.append({l.field, SignWhite});
    return painted;
}

// The outline: the core triangle's sides moved out by the corner radius, joined by arcs.
// Points of the outline as (start of side, end of side) per side, clockwise on screen.
QList<std::pair<QPointF, QPointF>> outlineSides(const Triangle &triangle)
{
    const QList<QPointF> corners = triangle.coreCorners();
    QList<std::pair<QPointF, QPointF>> sides;
    for (qsizetype i = 0; i < corners.size(); ++i) {
        const QPointF from = corners[i];
        const QPointF to = corners[(i + 1) % corners.size()];
        const QPointF along = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
        // Clockwise on screen, the outside lies to the left of each side.
        const QPointF outward(along.y(), -along.x());
        sides.append(
            {from + triangle.cornerRadius * outward, to + triangle.cornerRadius * outward});
    }
    return sides;
}

QPainterPath outlinePath(const Triangle &triangle)
{
    const QList<QPointF> corners = triangle.coreCorners();
    const QList<std::pair<QPointF, QPointF>> sides = outlineSides(triangle);
    const qreal r = triangle.cornerRadius;
    QPainterPath path;
    path.moveTo(sides[0].first);
    for (qsizetype i = 0; i < sides.size(); ++i) {
        path.lineTo(sides[i].second);
        if (r > 0) {
            // Around the next corner, 120 degrees clockwise.
            const QPointF corner = corners[(i + 1) % corners.size()];
            const QPointF start = sides[i].second - corner;
            const qreal startAngle = qRadiansToDegrees(std::atan2(-start.y(), start.x()));
            path.arcTo(QRectF(corner.x() - r, corner.y() - r, 2 * r, 2 * r), startAngle, -120);
        }
    }
    path.closeSubpath();
    return path;
}

QString svgNumber(qreal value)
{
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString svgColour(QRgb colour)
{
    return QColor(colour).name(QColor::HexRgb);
}

QList<QPointF> Triangle::coreCorners() const
{
    // A rounded triangle is its core triangle widened by the corner radius on every side.
    const qreal core = inradius - cornerRadius;
    return {centre + QPointF(Root3 * core, -core), centre + QPointF(0, 2 * core),
            centre + QPointF(-Root3 * core, -core)};
}

Layout layout(int size)
{
    // Proportions of the real sign, relative to the plate's side: a thin white rim, a red band
    // somewhat wider than on the danger signs so that it still reads at 16 pixels, and slightly
    // rounded outer corners.
    const qreal side = size * 15.0 / 16;
    const qreal inradius = side / (2 * Root3);
    const qreal cornerRadius = 0.04 * side;
    const qreal rim = size >= 32 ? 0.015 * side : 0.0;
    const qreal top = std::round((size - 3 * inradius) / 2);
    const qreal fieldTop = std::round(top + rim + 0.12 * side);

    Layout l;
    l.size = size;
    l.plate = {QPointF(size / 2.0, top + inradius), inradius, cornerRadius};
    l.band = {l.plate.centre, inradius - rim, cornerRadius - rim};
    l.field = {l.plate.centre, inradius - (fieldTop - top), 0.0};
    return l;
}

QImage drawPng(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Layer &layer : layers(layout(size))) {
        painter.setBrush(QColor(layer.colour));
        painter.drawPath(outlinePath(layer.shape));
    }
    painter.end();
    return image;
}

// The sign of the largest size as SVG, in the same coordinates.
QByteArray drawSvg()
{
    const int size = largestSize();
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                 "height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                      .arg(size);
    for (const Layer &layer : layers(layout(size))) {
        const QList<std::pair<QPointF, QPointF>> sides = outlineSides(layer.shape);
        const auto point = [](QPointF p) {
            return svgNumber(p.x()) + QLatin1Char(',') + svgNumber(p.y());
        };
        QString d = QStringLiteral("M") + point(sides[0].first);
        for (qsizetype i = 0; i < sides.size(); ++i) {
            const bool rounded = layer.shape.cornerRadius > 0;
            if (rounded || i + 1 < sides.size())
                d += QStringLiteral(" L") + point(sides[i].second);
            if (rounded)
                d += QStringLiteral(" A%1,%1 0 0 1 %2")
                         .arg(svgNumber(layer.shape.cornerRadius),
                              point(sides[(i + 1) % sides.size()].first));
        }
        svg += QStringLiteral("  <path d=\"%1 Z\" fill=\"%2\"/>\n").arg(d, svgColour(layer.colour));
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

QString verifyAppIcon(int size, const QDir &folder, QStringList &problems)
{
    const auto png = readPng(folder.filePath(pngName(size)), problems);
    if (!png)
        return {};
    if (png->width != size || png->height != size || png->bitDepth != 8 || png->colourType != 6) {
        problems << QStringLiteral("is %1x%2, depth %3, colour type %4, not %5x%5 RGBA")
                        .arg(png->width)
                        .arg(png->height)
                        .arg(png->bitDepth)
                        .arg(png->colourType)
                        .arg(size);
        return {};
    }
    const QImage image = png->image.convertToFormat(QImage::Format_ARGB32);
    const Layout l = layout(size);
    const int centreX = size / 2;
    const int top = int(l.plate.top());
    const int fieldTop = int(l.field.top());

    // The top edges lie on whole pixels: the rows at them are fully covered, those above empty.
    // Below the plate's edge lies the white rim or the band at once.
    const struct
    {
        const char *what;
        QPoint at;
        QRgb colour;
        bool opaqueOnly;
    } samples[] = {
        {"corner", {0, 0}, 0, false},
        {"corner", {size - 1, size - 1}, 0, false},
        {"above the sign", {centreX, top - 1}, 0, false},
        {"plate", {centreX, top}, SignRed, true},
        {"band", {centreX, fieldTop - 1}, SignRed, false},
        {"field", {centreX, fieldTop}, SignWhite, false},
        {"field", l.field.centre.toPoint(), SignWhite, false},
    };
    for (const auto &sample : samples) {
        const QRgb c = image.pixel(sample.at);
        const bool good =
            sample.opaqueOnly ? qAlpha(c) == 255 : qPremultiply(c) == qPremultiply(sample.colour);
        if (!good)
            problems << QStringLiteral("%1 at (%2,%3) is %4 alpha %5")
                            .arg(QLatin1String(sample.what))
                            .arg(sample.at.x())
                            .arg(sample.at.y())
                            .arg(describe(c))
                            .arg(qAlpha(c));
    }

    int asymmetric = 0;
    QList<int> rowWidths(size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = qPremultiply(image.pixel(x, y));
            const QRgb m = qPremultiply(image.pixel(size - 1 - x, y));
            const int difference =
                std::max({std::abs(qRed(c) - qRed(m)), std::abs(qGreen(c) - qGreen(m)),
                          std::abs(qBlue(c) - qBlue(m)), std::abs(qAlpha(c) - qAlpha(m))});
            asymmetric += difference > 2;
            rowWidths[y] += qAlpha(c) == 255;
        }
    }
    if (asymmetric > 0)
        problems << QStringLiteral("%1 pixels differ from their mirror image").arg(asymmetric);
    const auto lastRow =
        std::find_if(rowWidths.crbegin(), rowWidths.crend(), [](int width) { return width > 0; });
    if (rowWidths.value(top) < size * 3 / 4 || lastRow == rowWidths.crend() ||
        *lastRow > std::max(2, size / 8))
        problems << QStringLiteral("is no triangle on its point");
    return QStringLiteral("RGBA, crisp top edges at rows %1 and %2, symmetric")
        .arg(top)
        .arg(fieldTop);
}

// The scalable drawing must show the same sign as the largest picture.
QString verifyAppIconSvg(const QDir &folder, QStringList &problems)
{
    QSvgRenderer renderer(folder.filePath(svgName()));
    const int size = largestSize();
    if (!renderer.isValid() || renderer.defaultSize() != QSize(size, size)) {
        problems << QStringLiteral("is no valid %1x%1 SVG drawing").arg(size);
        return {};
    }
    const auto png = readPng(folder.filePath(pngName(size)), problems);
    if (!png)
        return {};
    QImage rendered(size, size, QImage::Format_ARGB32);
    rendered.fill(Qt::transparent);
    QPainter painter(&rendered);
    renderer.render(&painter);
    painter.end();
    const QImage drawn = png->image.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = qPremultiply(rendered.pixel(x, y));
            const QRgb b = qPremultiply(drawn.pixel(x, y));
            differing +=
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))}) > 8;
        }
    }
    if (differing > size * size / 200)
        problems << QStringLiteral("%1 pixels differ from %2").arg(differing).arg(pngName(size));
    return QStringLiteral("renders like %1 (%2 pixels differ)").arg(pngName(size)).arg(differing);
}

} // namespace

QList<pictures::Output> outputs()
{
    QList<pictures::Output> outputs;
    for (const int size : iconSizes()) {
        outputs.append({pngName(size), [size] { return pictures::pngBytes(drawPng(size)); },
                        [size](const QDir &folder, QStringList &problems) {
                            return verifyAppIcon(size, folder, problems);
                        }});
    }
    outputs.append({svgName(), &drawSvg, &verifyAppIconSvg});
    return outputs;
}

} // namespace appicon
