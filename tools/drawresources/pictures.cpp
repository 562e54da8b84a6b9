#include "pictures.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace pictures {

namespace {

// A substituted face would silently change every picture, so a missing one is an error.
QFont requireFont(const QString &family, bool bold)
{
    QFont font(family);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif, QFont::NoFontMerging);
    const QFontInfo info(font);
    if (info.family() != family || info.bold() != bold)
        throw std::runtime_error("font missing: " + family.toStdString() + (bold ? " Bold" : ""));
    return font;
}

// The word as an outline: capitals exactly capHeight rows high from capTop, the ink exactly
// spanning textLeft..textRight, so that flat tops and the baseline fall on pixel edges. The
// letters between the first and the last move by under half a pixel so that each one's left
// edge, mostly a stem, falls on a pixel edge too and stays sharp.
QPainterPath wordOutline(const Badge &badge)
{
    QFont font = requireFont(QStringLiteral("Liberation Sans"), true);
    font.setPixelSize(200);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);

    QPainterPath probe;
    probe.addText(0, 0, font, QStringLiteral("H"));
    const qreal scale = badge.capHeight / -probe.boundingRect().top();

    QList<QPainterPath> letters;
    QPainterPath word;
    for (qsizetype i = 0; i < badge.word.size(); ++i) {
        QPainterPath letter;
        letter.addText(metrics.horizontalAdvance(badge.word.left(i)), 0, font,
                       badge.word.mid(i, 1));
        letters << letter;
        word.addPath(letter);
    }
    const QRectF ink = word.boundingRect();
    const qreal width = badge.textRight + 1 - badge.textLeft;

    QTransform toPicture;
    toPicture.translate(badge.textLeft, badge.capTop + badge.capHeight);
    toPicture.scale(width / ink.width(), scale);
    toPicture.translate(-ink.left(), 0);

    QPainterPath placed;
    placed.setFillRule(Qt::WindingFill);
    for (qsizetype i = 0; i < letters.size(); ++i) {
        QPainterPath letter = toPicture.map(letters[i]);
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
    QImage image(kBadgeWidth * scale, kBadgeHeight * scale, QImage::Format_RGB32);
    image.fill(kPureWhite);
    return image;
}

QRectF circle(QPointF centre, qreal radius)
{
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

// The rim is stroked inside the disc's outline so that the disc keeps its size.
void drawRim(QPainter &painter, const Badge &badge, const QColor &colour, qreal width)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, width));
    painter.drawEllipse(circle(badge.discCentre, badge.discRadius - width / 2));
}

void drawMark(QPainter &painter, const Badge &badge)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, badge.markWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF &stroke : badge.mark)
        painter.drawPolyline(stroke);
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

// Bounds of everything that is not pure white.
QRect inkBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kPureWhite)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Black text without smoothing on white, baseline at row 30 times the scale. Glyphs go to whole
// pixels; the slack that widens (or narrows) the line goes to the word spaces, where a pixel
// more or less does not show.
QImage renderMonoText(const QFont &font, const QString &text, int slack, int scale)
{
    QImage scratch((kRevealSize.width() + 40) * scale, 48 * scale, QImage::Format_RGB32);
    scratch.fill(kPureWhite);
    QPainter painter(&scratch);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const auto spaces = std::max<qsizetype>(1, text.count(QLatin1Char(' ')));
    qsizetype spaceIndex = 0;
    int x = 10 * scale;
    for (const QChar ch : text) {
        if (ch == QLatin1Char(' ')) {
            x += int(slack * (spaceIndex + 1) / spaces - slack * spaceIndex / spaces);
            ++spaceIndex;
        }
        painter.drawText(x, 30 * scale, QString(ch));
        x += metrics.horizontalAdvance(ch);
    }
    return scratch;
}

// The image with the given row repeated count more times, the rows below it moved down.
QImage repeatRow(const QImage &image, int row, int count)
{
    QImage taller(image.width(), image.height() + count, image.format());
    for (int y = 0; y < taller.height(); ++y) {
        const int from = y <= row ? y : std::max(row, y - count);
        for (int x = 0; x < image.width(); ++x)
            taller.setPixel(x, y, image.pixel(x, from));
    }
    return taller;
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

} // namespace

QRect Badge::discBounds() const
{
    const QRectF disc = circle(discCentre, discRadius);
    return QRect(QPoint(int(std::floor(disc.left())), int(std::floor(disc.top()))),
                 QPoint(int(std::ceil(disc.right())) - 1, int(std::ceil(disc.bottom())) - 1));
}

QString scaledFileName(const QString &fileName, int scale)
{
    if (scale == 1)
        return fileName;
    QString name = fileName;
    return name.insert(name.lastIndexOf(u'.'), QStringLiteral("@%1x").arg(scale));
}

namespace {

// Every length times the scale; the word's last ink column is the last of its scaled pixel.
Badge scaledBadge(Badge badge, int scale)
{
    badge.scale = scale;
    badge.fileName = scaledFileName(badge.fileName, scale);
    badge.textLeft *= scale;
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

} // namespace

Badge richtigBadge(int scale)
{
    Badge badge;
    badge.fileName = QStringLiteral("richtig.png");
    badge.word = QStringLiteral("Richtig");
    badge.textColour = QColor(41, 170, 73);
    badge.textLeft = 27;
    badge.textRight = 106;
    badge.capTop = 16;
    badge.capHeight = 17;
    badge.discCentre = QPointF(157.5, 25.0);
    badge.discRadius = 22.0;
    const QPointF c = badge.discCentre;
    badge.mark = {
        QPolygonF{c + QPointF(-10.5, 0.5), c + QPointF(-3.5, 7.5), c + QPointF(10.5, -7.5)}};
    badge.markWidth = 5.0;
    return scaledBadge(badge, scale);
}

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

QImage drawRichtig(int scale)
{
    const Badge badge = richtigBadge(scale);
    QImage image = blankBadge(scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(wordOutline(badge), badge.textColour);

    const QRectF disc = circle(badge.discCentre, badge.discRadius);
    QLinearGradient shade(disc.topLeft(), disc.bottomLeft());
    shade.setColorAt(0.0, QColor(128, 214, 128));
    shade.setColorAt(0.5, QColor(48, 172, 76));
    shade.setColorAt(1.0, QColor(22, 118, 48));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawEllipse(disc);
    drawSheen(painter, badge, 110);
    drawRim(painter, badge, QColor(18, 100, 40), 1.5 * scale);
    drawMark(painter, badge);
    return image;
}

QImage drawFalsch(int scale)
{
    const Badge badge = falschBadge(scale);
    QImage image = blankBadge(scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(wordOutline(badge), badge.textColour);

    const qreal r = badge.discRadius;
    QRadialGradient shade(badge.discCentre, r, badge.discCentre + QPointF(-0.35 * r, -0.4 * r));
    shade.setColorAt(0.0, QColor(250, 120, 110));
    shade.setColorAt(0.55, QColor(216, 16, 12));
    shade.setColorAt(1.0, QColor(160, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawEllipse(circle(badge.discCentre, r));
    drawRim(painter, badge, QColor(118, 0, 0), 1.5 * scale);
    drawMark(painter, badge);
    return image;
}

QString revealText()
{
    return QStringLiteral("Zeig mir die richtige Antwort");
}

RevealLayout revealLayout(int scale)
{
    RevealLayout layout;
    layout.scale = scale;
    layout.size = kRevealSize * scale;
    layout.frameWidth = kRevealFrameWidth * scale;
    layout.textInk = QRect(kRevealTextInk.topLeft() * scale,
                           kRevealTextInk.bottomRight() * scale + QPoint(scale - 1, scale - 1));
    layout.capTop = kRevealCapTop * scale;
    layout.capHeight = kRevealCapHeight * scale;
    // Hinted at 32 pixels the face's capitals are a row short of twice 12; they stand on the
    // doubled baseline and start a row lower.
    if (scale == 2) {
        layout.capTop += 1;
        layout.capHeight -= 1;
    }
    layout.seeThrough = QRect(0, layout.size.height() - scale, scale, scale);
    return layout;
}

QImage drawReveal(int scale)
{
    const RevealLayout layout = revealLayout(scale);
    QFont font = requireFont(QStringLiteral("DejaVu Sans"), false);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QString text = revealText();

    font.setPixelSize(16 * scale);
    const QRect capital = inkBounds(renderMonoText(font, QStringLiteral("H"), 0, scale));
    if (capital.height() != layout.capHeight)
        throw std::runtime_error("reveal text capitals are not " +
                                 std::to_string(layout.capHeight) + " pixels high");
    const int slack =
        layout.textInk.width() - inkBounds(renderMonoText(font, text, 0, scale)).width();
    // The hinted glyphs of the larger size are a little wider than twice the small ones; the
    // word spaces give up what is missing, up to half of each.
    const qsizetype spaces = text.count(QLatin1Char(' '));
    if (slack < -spaces * QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')) / 2)
        throw std::runtime_error("reveal text is wider than its room");
    QImage scratch = renderMonoText(font, text, slack, scale);

    // At this size the face's descenders end a row short of the room under the baseline; the
    // first row below it is repeated, which lengthens the stems and keeps the hooks intact.
    const int baselineRow = capital.bottom() + 1;
    const int wantedDepth = layout.textInk.bottom() - (layout.capTop + layout.capHeight - 1);
    const int missingRows = wantedDepth - (inkBounds(scratch).bottom() - capital.bottom());
    if (missingRows > 0)
        scratch = repeatRow(scratch, baselineRow, missingRows);
    const QRect ink = inkBounds(scratch);

    QImage image(layout.size, QImage::Format_RGB32);
    image.fill(kRevealFrame);
    {
        QPainter painter(&image);
        const int frame = layout.frameWidth;
        painter.fillRect(image.rect().adjusted(frame, frame, -frame, -frame), QColor(kRevealFace));
    }
    const QPoint offset(layout.textInk.left() - ink.left(), layout.capTop - capital.top());
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        for (int x = ink.left(); x <= ink.right(); ++x) {
            if (scratch.pixel(x, y) != kPureWhite)
                image.setPixel(QPoint(x, y) + offset, qRgb(0, 0, 0));
        }
    }
    // A button draws its picture's bottom-left colour see-through: this pixel alone (at twice
    // the size the square of four that stands for it).
    for (int y = layout.seeThrough.top(); y <= layout.seeThrough.bottom(); ++y) {
        for (int x = layout.seeThrough.left(); x <= layout.seeThrough.right(); ++x)
            image.setPixel(x, y, kPureWhite);
    }
    return image;
}

QList<QRgb> standardPalette()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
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
    const qreal centreX = kIconSize.width() / 2.0;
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
    QImage icon(kIconSize, QImage::Format_Indexed8);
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

} // namespace pictures
