// "falsch.png": the badge of a wrong answer, a red word and a red disc with a cross.

#include "badge.h"
#include "outputs.h"

#include <QRadialGradient>

namespace pictures {

namespace {

Badge falschBadge(int scale)
{
    Badge badge;
    badge.fileName = QStringLiteral("falsch.png");
    badge.word = QStringLiteral("Falsch!");
    badge.textColour = QColor(213, 0, 0);
    badge.textLeft = 38;
    badge.textRight = 111;
    badge.capTop = 16;
    badge.capHeight = 17;
    badge.discCentre = QPointF(156.5, 24.5);
    badge.discRadius = 20.5;
    const QPointF c = badge.discCentre;
    const qreal arm = 7.5;
    badge.mark = {QPolygonF{c + QPointF(-arm, -arm), c + QPointF(arm, arm)},
                  QPolygonF{c + QPointF(arm, -arm), c + QPointF(-arm, arm)}};
    badge.markWidth = 5.0;
    return scaledBadge(badge, scale);
}

QImage drawFalsch(int scale)
{
    const Badge badge = falschBadge(scale);
    return drawBadge(
        badge,
        [&badge](QPainter &painter) {
            const qreal r = badge.discRadius;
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
