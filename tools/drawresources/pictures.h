#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QString>

// The window's pictures and icon. The layouts are shared with the checks, which read the
// written files back and hold them to the same numbers. The badges and the reveal face are
// drawn once more at twice the size for screens of device pixel ratio 2 ("name@2x.png"); their
// layouts are those of the plain pictures with every length doubled.
namespace pictures {

// The file name of a picture drawn at the given scale: "richtig.png", "richtig@2x.png".
QString scaledFileName(const QString &fileName, int scale);

inline constexpr QRgb kPureWhite = 0xffffffff;

// The answer badges: a word on the left, a disc with a white mark on the right, on pure white
// that the picture control draws see-through.
inline constexpr int kBadgeWidth = 206;
inline constexpr int kBadgeHeight = 50;

struct Badge
{
    int scale = 1;
    QString fileName;
    QString word;
    QColor textColour;
    int textLeft = 0; // first and last ink column of the word
    int textRight = 0;
    int capTop = 0; // first row of the capitals
    int capHeight = 0;
    QPointF discCentre;
    qreal discRadius = 0;
    QList<QPolygonF> mark; // white strokes on the disc
    qreal markWidth = 0;

    // The pixels the disc touches.
    QRect discBounds() const;
};

Badge richtigBadge(int scale = 1);
Badge falschBadge(int scale = 1);
QImage drawRichtig(int scale = 1);
QImage drawFalsch(int scale = 1);

inline constexpr QSize kRevealSize{240, 30};
inline constexpr int kRevealFrameWidth = 2;
inline constexpr QRgb kRevealFace = 0xffb6feab;  // 182, 254, 171
inline constexpr QRgb kRevealFrame = 0xff22b14c; // 34, 177, 76
inline constexpr QRect kRevealTextInk{QPoint(8, 9), QPoint(231, 24)};
inline constexpr int kRevealCapTop = 9;
inline constexpr int kRevealCapHeight = 12;

// The reveal face at a scale: each of its pixels becomes a square of scale x scale pixels, the
// see-through one at the bottom left too, and the text is set in the face at scale times the
// size.
struct RevealLayout
{
    int scale = 1;
    QSize size;
    int frameWidth = 0;
    QRect textInk;
    int capTop = 0;
    int capHeight = 0;
    QRect seeThrough;
};
RevealLayout revealLayout(int scale);
QString revealText();
QImage drawReveal(int scale = 1);

inline constexpr QSize kIconSize{32, 32};
// The standard 16-colour palette.
QList<QRgb> standardPalette();
QImage drawIcon();

} // namespace pictures
