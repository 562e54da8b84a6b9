#include "appicon.h"

#include <QPainter>
#include <QPainterPath>

#include <QtMath>

#include <cmath>
#include <utility>

namespace appicon {

namespace {

const qreal kRoot3 = std::sqrt(3.0);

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
        painted.append({l.plate, kSignWhite});
    painted.append({l.band, kSignRed});
    painted.append({l.field, kSignWhite});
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

} // namespace

QList<int> iconSizes()
{
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

QString pngName(int size)
{
    return QStringLiteral("lotsmar-%1.png").arg(size);
}

QString svgName()
{
    return QStringLiteral("lotsmar.svg");
}

QList<QPointF> Triangle::coreCorners() const
{
    // A rounded triangle is its core triangle widened by the corner radius on every side.
    const qreal core = inradius - cornerRadius;
    return {centre + QPointF(kRoot3 * core, -core), centre + QPointF(0, 2 * core),
            centre + QPointF(-kRoot3 * core, -core)};
}

Layout layout(int size)
{
    // Proportions of the real sign, relative to the plate's side: a thin white rim, a red band
    // somewhat wider than on the danger signs so that it still reads at 16 pixels, and slightly
    // rounded outer corners.
    const qreal side = size * 15.0 / 16;
    const qreal inradius = side / (2 * kRoot3);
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

QByteArray drawSvg()
{
    const int size = iconSizes().constLast();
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

} // namespace appicon
