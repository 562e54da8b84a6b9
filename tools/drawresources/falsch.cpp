// "falsch.png": the badge of a wrong answer, a red word and a red disc with a cross.

#include "badge.h"
#include "outputs.h"

#include <QRadialGradient>

namespace pictures {

namespace {

Badge falschBadge(int scale)
{
    // At scale 1 the cross's strokes run 7.5 out from the centre, from 149, 17 to 164, 32 and from
    // 164, 17 to 149, 32.
    const QPointF c(156.5, 24.5);
    const qreal arm = 7.5;
    // Fields not named keep Badge's defaults: capitals from row 16, 17 rows high, a mark 5 wide.
    // scaledBadge then multiplies all of them.
    return scaledBadge({.fileName = QStringLiteral("falsch.png"),
                        .word = QStringLiteral("Falsch!"),
                        .textColour = QColor(213, 0, 0),
                        .textLeft = 38,
                        .textRight = 111,
                        .discCentre = c,
                        .discRadius = 20.5,
                        .mark = {QPolygonF{c + QPointF(-arm, -arm), c + QPointF(arm, arm)},
                                 QPolygonF{c + QPointF(arm, -arm), c + QPointF(-arm, arm)}}},
                       scale);
}

QImage drawFalsch(int scale)
{
    const Badge badge = falschBadge(scale);
    return drawBadge(
        badge,
        [&badge](QPainter &painter) {
            const qreal r = badge.discRadius;
            // The focal point sits up and to the left of the centre, so the lightest red lies
            // there and the colour darkens towards the lower right.
            QRadialGradient shade(badge.discCentre, r,
                                  badge.discCentre + QPointF(-0.35 * r, -0.4 * r));
            shade.setColorAt(0.0, QColor(250, 120, 110));
            shade.setColorAt(0.55, QColor(216, 16, 12));
            shade.setColorAt(1.0, QColor(160, 0, 0));
            painter.setPen(Qt::NoPen);
            painter.setBrush(shade);
            painter.drawEllipse(circle(badge.discCentre, r));
        },
        QColor(118, 0, 0));
}

} // namespace

QList<Output> falschOutputs()
{
    return badgeOutputs(&falschBadge, &drawFalsch);
}

} // namespace pictures
