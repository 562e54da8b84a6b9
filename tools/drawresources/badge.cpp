/*
 * Draws the answer badges and checks the files drawn. scaledBadge multiplies a Badge's lengths for
 * one entry of Scales, and drawBadge paints onto a pure white canvas in a fixed order: the word's
 * outline, the disc as the caller fills it, then the rim and the white mark over it. badgeOutputs
 * pairs each scale's drawing with verifyBadge, which reads the PNG back and holds its pixels to
 * the same Badge: where the word's ink lies, where the capitals start, the disc's bounds and hue,
 * and how much of the mark is pure white.
 */
#include "badge.h"

#include "drawing.h"
#include "pngfile.h"

#include <QFont>
#include <QFontMetrics>
#include <QLineF>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {

// The word as an outline: capitals exactly capHeight rows high from capTop, the ink exactly
// spanning textLeft..textRight, so that flat tops and the baseline fall on pixel edges. The
// letters between the first and the last move by under half a pixel so that each one's left
// edge, mostly a stem, falls on a pixel edge too and stays sharp.
QPainterPath wordOutline(const Badge &badge)
{
    // The face is set large and unhinted so that the outline's shape comes from the face alone;
    // the transform below sizes it to the picture.
    QFont font = requireFont(QStringLiteral("Liberation Sans"), true);
    font.setPixelSize(200);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);

    QPainterPath probe;
    probe.addText(0, 0, font, QStringLiteral("H"));
    // The H's top lies above the baseline at y 0, so its bounding top is negative; if it rose 145
    // units, a capHeight of 17 would give a vertical scale of 17 / 145.
    const qreal scale = badge.capHeight / -probe.boundingRect().top();

    QList<QPainterPath> letters;
    QPainterPath word;
    // Each letter is kept as its own path, placed at the advance of the text before it, so that
    // the middle ones can be shifted one by one below.
    for (qsizetype i = 0; i < badge.word.size(); ++i) {
        QPainterPath letter;
        letter.addText(metrics.horizontalAdvance(badge.word.left(i)), 0, font,
                       badge.word.mid(i, 1));
        letters << letter;
        word.addPath(letter);
    }
    const QRectF ink = word.boundingRect();
    // textRight is the last ink column, inclusive: 38 to 111 gives 74 pixels.
    const qreal width = badge.textRight + 1 - badge.textLeft;

    // A point first loses ink.left(), then is scaled, then moved to textLeft, so the ink starts
    // exactly at textLeft. The baseline y 0 lands on capTop + capHeight, so the capitals fill the
    // rows from capTop on. Width and height scale separately: the width is fitted to the columns,
    // the height to the capitals.
    QTransform toPicture;
    toPicture.translate(badge.textLeft, badge.capTop + badge.capHeight);
    toPicture.scale(width / ink.width(), scale);
    toPicture.translate(-ink.left(), 0);

    QPainterPath placed;
    // With winding fill, letters that overlap after their shifts still fill as one shape.
    placed.setFillRule(Qt::WindingFill);
    for (qsizetype i = 0; i < letters.size(); ++i) {
        QPainterPath letter = toPicture.map(letters[i]);
        // The first and last letters stay put, so the ink still begins at textLeft and ends at
        // textRight. A letter whose left edge falls at 52.3 moves by -0.3.
        if (i > 0 && i + 1 < letters.size()) {
            const qreal left = letter.boundingRect().left();
            letter.translate(std::round(left) - left, 0);
        }
        placed.addPath(letter);
    }
    return placed;
}

QImage blankBadge(int scale)
{
    // RGB32 carries no alpha: the pure white fill is what the picture control draws see-through.
    QImage image(BadgeWidth * scale, BadgeHeight * scale, QImage::Format_RGB32);
    image.fill(PureWhite);
    return image;
}

// The rim is stroked inside the disc's outline so that the disc keeps its size.
void drawRim(QPainter &painter, const Badge &badge, const QColor &colour, qreal width)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, width));
    // The pen is centred on the ellipse, so shrinking the radius by half the width puts the
    // stroke's outer edge on discRadius: a 1.5-wide rim is drawn at discRadius - 0.75.
    painter.drawEllipse(circle(badge.discCentre, badge.discRadius - width / 2));
}

void drawMark(QPainter &painter, const Badge &badge)
{
    painter.setBrush(Qt::NoBrush);
    // Round caps and joins give the mark's ends and its bend a rounded shape.
    painter.setPen(QPen(Qt::white, badge.markWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF &stroke : badge.mark)
        painter.drawPolyline(stroke);
}

qreal distanceToStrokes(QPointF p, const QList<QPolygonF> &strokes)
{
    // With no segment at all this stays at 1e9, so no white pixel in the disc counts as part of
    // the mark.
    qreal nearest = 1e9;
    for (const QPolygonF &stroke : strokes) {
        for (qsizetype i = 0; i + 1 < stroke.size(); ++i) {
            const QPointF a = stroke[i];
            const QPointF ab = stroke[i + 1] - a;
            // t is where p projects onto the segment, clamped to its ends, so points beyond an end
            // measure to that end.
            const qreal t =
                std::clamp(QPointF::dotProduct(p - a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
            nearest = std::min(nearest, QLineF(p, a + t * ab).length());
        }
    }
    return nearest;
}

QString verifyBadge(const Badge &badge, const QDir &folder, QStringList &problems)
{
    const auto png = readPng(folder.filePath(badge.fileName), problems);
    if (!png)
        return {};
    const int scale = badge.scale;
    expectOpaqueRgb(*png, QSize(BadgeWidth, BadgeHeight) * scale, problems);
    // Once the size or format is wrong the pixel scan would read the wrong rows, so checking stops
    // here.
    if (!problems.isEmpty())
        return {};
    const QImage &image = png->image;
    if (image.pixel(0, image.height() - 1) != PureWhite)
        problems << QStringLiteral("bottom-left pixel is not pure white");

    // Everything left of the disc is the word, everything from its first column on the disc.
    const QRect discBounds = badge.discBounds();
    const QRgb textColour = badge.textColour.rgb();
    QRect wordInk;
    QRect discInk;
    // The first letter is a capital with a stem on its left: its flat top lies on capTop, while
    // ascenders of the lower case may reach a little higher.
    const int capitalRight = badge.textLeft + badge.capHeight / 2;
    // One past the last row: with no full-colour pixel in the capital it can never equal capTop.
    int firstFullRow = image.height();
    int fullTextPixels = 0;
    int markPixels = 0;
    int strayWhite = 0;
    int offHue = 0;
    const QPointF centre = badge.discCentre;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const QPointF p(x + 0.5, y + 0.5);
            // The disc is taken a pixel per scale smaller than its radius, so that the blended
            // edge and the rim fall outside the white counts.
            const bool inDisc = QLineF(p, centre).length() < badge.discRadius - 1.0 * scale;
            if (c == PureWhite) {
                // A white pixel inside the disc is counted as mark when it lies within half the
                // mark's width plus 0.75 per scale of a stroke; any other white pixel inside the
                // disc counts as stray, and white outside the disc is background.
                if (inDisc && distanceToStrokes(p, badge.mark) < badge.markWidth / 2 + 0.75 * scale)
                    ++markPixels;
                else if (inDisc)
                    ++strayWhite;
                continue;
            }
            // Columns left of the disc's first column belong to the word; any other non-white
            // pixel belongs to the disc.
            if (x < discBounds.left()) {
                wordInk |= QRect(x, y, 1, 1);
                if (c == textColour) {
                    ++fullTextPixels;
                    if (x <= capitalRight)
                        firstFullRow = std::min(firstFullRow, y);
                }
                continue;
            }
            discInk |= QRect(x, y, 1, 1);
            // Blends towards white keep the order of the channels: the disc stays green or red.
            const int main =
                badge.textColour.green() > badge.textColour.red() ? qGreen(c) : qRed(c);
            if (main < qRed(c) || main < qGreen(c) || main < qBlue(c))
                ++offHue;
        }
    }

    // Below the capitals the word may take six more rows per scale for descenders, and above them
    // one row per scale for ascenders.
    const int wordRows = badge.capHeight + 6 * scale;
    if (wordInk.left() != badge.textLeft || wordInk.right() != badge.textRight ||
        wordInk.top() < badge.capTop - scale || wordInk.bottom() >= badge.capTop + wordRows)
        problems << QStringLiteral("word ink at %1").arg(describe(wordInk));
    // The first full-colour row in the capital's columns must be capTop, and the word needs at
    // least 200 full-colour pixels per scale squared.
    if (firstFullRow != badge.capTop || fullTextPixels < 200 * scale * scale)
        problems << QStringLiteral("capital in %1 starts in row %2, %3 pixels in all")
                        .arg(describe(textColour))
                        .arg(firstFullRow)
                        .arg(fullTextPixels);
    if (discInk != discBounds)
        problems << QStringLiteral("disc ink at %1, not %2")
                        .arg(describe(discInk), describe(discBounds));
    if (offHue > 0)
        problems << QStringLiteral("%1 disc pixels of the wrong hue").arg(offHue);
    if (strayWhite > 0)
        problems << QStringLiteral("%1 stray pure white pixels in the disc").arg(strayWhite);
    // At least 60 pure white pixels per scale squared must lie on the mark.
    if (markPixels < 60 * scale * scale)
        problems << QStringLiteral("mark has only %1 pure white pixels").arg(markPixels);
    return QStringLiteral("word %1 to %2, capital from row %3, disc %4, %5 white mark pixels")
        .arg(wordInk.left())
        .arg(wordInk.right())
        .arg(firstFullRow)
        .arg(describe(discInk))
        .arg(markPixels);
}

} // namespace

QRectF circle(QPointF centre, qreal radius)
{
    // The square around the circle, as an ellipse's bounding rectangle.
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

QRect Badge::discBounds() const
{
    // The floor of the left and top edges and the ceiling of the right and bottom edges less one
    // give the pixels the disc touches, inclusive: centre 156.5, 24.5 and radius 20.5 give columns
    // 136 to 176 and rows 4 to 44.
    const QRectF disc = circle(discCentre, discRadius);
    return QRect(QPoint(int(std::floor(disc.left())), int(std::floor(disc.top()))),
                 QPoint(int(std::ceil(disc.right())) - 1, int(std::ceil(disc.bottom())) - 1));
}

Badge scaledBadge(Badge badge, int scale)
{
    badge.scale = scale;
    badge.fileName = scaledFileName(badge.fileName, scale);
    badge.textLeft *= scale;
    // The last column becomes the last of its scaled block: 111 at scale 2 gives 223, not 222.
    badge.textRight = badge.textRight * scale + scale - 1;
    badge.capTop *= scale;
    badge.capHeight *= scale;
    badge.discCentre *= scale;
    badge.discRadius *= scale;
    for (QPolygonF &stroke : badge.mark) {
        for (QPointF &point : stroke)
            point *= scale;
    }
    badge.markWidth *= scale;
    return badge;
}

QImage drawBadge(const Badge &badge, const std::function<void(QPainter &)> &paintDisc,
                 const QColor &rimColour)
{
    // Later steps paint over earlier ones: the rim covers the disc's blended edge and the mark
    // covers the disc's fill.
    QImage image = blankBadge(badge.scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(wordOutline(badge), badge.textColour);
    paintDisc(painter);
    drawRim(painter, badge, rimColour, 1.5 * badge.scale);
    drawMark(painter, badge);
    return image;
}

QList<Output> badgeOutputs(Badge (*badgeAt)(int scale), QImage (*drawAt)(int scale))
{
    QList<Output> outputs;
    // Each scale's Badge is built once and captured by value in the check; drawing is put off
    // until draw is called.
    for (const int scale : Scales) {
        const Badge badge = badgeAt(scale);
        outputs.append({badge.fileName, [drawAt, scale] { return pngBytes(drawAt(scale)); },
                        [badge](const QDir &folder, QStringList &problems) {
                            return verifyBadge(badge, folder, problems);
                        }});
    }
    return outputs;
}

} // namespace pictures
