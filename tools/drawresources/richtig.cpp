// "richtig.png": the badge of a right answer, a green word and a green disc with a tick.

#include "badge.h"
#include "outputs.h"

#include <QLinearGradient>
#include <QRadialGradient>

namespace pictures {

namespace {

Badge richtigBadge(int scale)
{
    const QPointF c(157.5, 25.0);
    return scaledBadge({.fileName = QStringLiteral("richtig.png"),
                        .word = QStringLiteral("Richtig"),
                        .textColour = QColor(41, 170, 73),
                        .textLeft = 27,
                        .textRight = 106,
                        .discCentre = c,
                        .discRadius = 22.0,
                        .mark = {QPolygonF{c + QPointF(-10.5, 0.5), c + QPointF(-3.5, 7.5),
                                           c + QPointF(10.5, -7.5)}}},
                       scale);
}

// A soft sheen over the upper half, so the disc reads as a domed button. It fades out before
// the disc's edge, so it leaves no outline of its own.
void drawSheen(QPainter &painter, const Badge &badge, int strength)
{
    const qreal r = badge.discRadius;
    const QPointF c = badge.discCentre;
    QRadialGradient fade(c + QPointF(0, -0.45 * r), 0.75 * r, c + QPointF(0, -0.8 * r));
    fade.setColorAt(0, QColor(255, 255, 255, strength));
    fade.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade);
    painter.drawEllipse(circle(c, r));
}

QImage drawRichtig(int scale)
{
    const Badge badge = richtigBadge(scale);
    return drawBadge(
        badge,
        [&badge](QPainter &painter) {
            const QRectF disc = circle(badge.discCentre, badge.discRadius);
            QLinearGradient shade(disc.topLeft(), disc.bottomLeft());
            shade.setColorAt(0.0, QColor(128, 214, 128));
            shade.setColorAt(0.5, QColor(48, 172, 76));
            shade.setColorAt(1.0, QColor(22, 118, 48));
            painter.setPen(Qt::NoPen);
            painter.setBrush(shade);
            painter.drawEllipse(disc);
            drawSheen(painter, badge, 110);
        },
        QColor(18, 100, 40));
}

} // namespace

QList<Output> richtigOutputs()
{
    return badgeOutputs(&richtigBadge, &drawRichtig);
}

} // namespace pictures
