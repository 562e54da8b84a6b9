#pragma once

#include "outputs.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <functional>

// The answer badges: a word on the left, a disc with a white mark on the right, on pure white
// that the picture control draws see-through. At scale 2 every length is doubled.
namespace pictures {

inline constexpr int BadgeWidth = 206;
inline constexpr int BadgeHeight = 50;

struct Badge
{
    int scale = 1;
    QString fileName;
    QString word;
    QColor textColour;
    int textLeft = 0; // first and last ink column of the word
    int textRight = 0;
    // Both badges set their capitals on the same rows and their marks in the same width.
    int capTop = 16; // first row of the capitals
    int capHeight = 17;
    QPointF discCentre;
    qreal discRadius = 0;
    QList<QPolygonF> mark; // white strokes on the disc
    qreal markWidth = 5.0;

    // The pixels the disc touches.
    QRect discBounds() const;
};

// The badge with every length times the scale; the word's last ink column is the last of its
// scaled pixel.
Badge scaledBadge(Badge badge, int scale);

QRectF circle(QPointF centre, qreal radius);

// The word, then the disc as paintDisc fills it, its rim in rimColour and the mark.
QImage drawBadge(const Badge &badge, const std::function<void(QPainter &)> &paintDisc,
                 const QColor &rimColour);

// The badge's file at every scale: drawn by drawAt, held to the layout of badgeAt.
QList<Output> badgeOutputs(Badge (*badgeAt)(int scale), QImage (*drawAt)(int scale));

} // namespace pictures
