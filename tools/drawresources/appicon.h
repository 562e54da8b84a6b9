#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

// The desktop's application icon: the give-way sign, a white triangle on its point with a red
// band, drawn at each size the icon theme asks for and once as a scalable drawing.
namespace appicon {

inline constexpr QRgb kSignRed = 0xffcc0605; // traffic red, RAL 3020
inline constexpr QRgb kSignWhite = 0xffffffff;

// The sizes of the hicolor theme's fixed-size folders.
QList<int> iconSizes();
QString pngName(int size);
QString svgName();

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

Layout layout(int size);
QImage drawPng(int size);
// The sign of the largest size as SVG, in the same coordinates.
QByteArray drawSvg();

} // namespace appicon
