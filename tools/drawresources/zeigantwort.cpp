// "zeigantwort.png": the face of the button that reveals the right answer, its text set in a
// hinted face without smoothing on a light green face inside a green frame.

#include "drawing.h"
#include "outputs.h"
#include "pngfile.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pictures {

namespace {

constexpr QSize RevealSize{240, 30};
constexpr int RevealFrameWidth = 2;
constexpr QRgb RevealFace = 0xffb6feab;  // 182, 254, 171
constexpr QRgb RevealFrame = 0xff22b14c; // 34, 177, 76
constexpr QRect RevealTextInk{QPoint(8, 9), QPoint(231, 24)};
constexpr int RevealCapTop = 9;
constexpr int RevealCapHeight = 12;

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

// Bounds of everything that is not pure white.
QRect inkBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != PureWhite)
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
    QImage scratch((RevealSize.width() + 40) * scale, 48 * scale, QImage::Format_RGB32);
    scratch.fill(PureWhite);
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

QString revealText()
{
    return QStringLiteral("Zeig mir die richtige Antwort");
}

RevealLayout revealLayout(int scale)
{
    RevealLayout layout;
    layout.scale = scale;
    layout.size = RevealSize * scale;
    layout.frameWidth = RevealFrameWidth * scale;
    layout.textInk = QRect(RevealTextInk.topLeft() * scale,
                           RevealTextInk.bottomRight() * scale + QPoint(scale - 1, scale - 1));
    layout.capTop = RevealCapTop * scale;
    layout.capHeight = RevealCapHeight * scale;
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
    image.fill(RevealFrame);
    {
        QPainter painter(&image);
        const int frame = layout.frameWidth;
        painter.fillRect(image.rect().adjusted(frame, frame, -frame, -frame), QColor(RevealFace));
    }
    const QPoint offset(layout.textInk.left() - ink.left(), layout.capTop - capital.top());
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        for (int x = ink.left(); x <= ink.right(); ++x) {
            if (scratch.pixel(x, y) != PureWhite)
                image.setPixel(QPoint(x, y) + offset, qRgb(0, 0, 0));
        }
    }
    // A button draws its picture's bottom-left colour see-through: this pixel alone (at twice
    // the size the square of four that stands for it).
    for (int y = layout.seeThrough.top(); y <= layout.seeThrough.bottom(); ++y) {
        for (int x = layout.seeThrough.left(); x <= layout.seeThrough.right(); ++x)
            image.setPixel(x, y, PureWhite);
    }
    return image;
}

QString verifyReveal(const RevealLayout &layout, const QDir &folder, QStringList &problems)
{
    const QString name = scaledFileName(QStringLiteral("zeigantwort.png"), layout.scale);
    const auto png = readPng(folder.filePath(name), problems);
    if (!png)
        return {};
    expectOpaqueRgb(*png, layout.size, problems);
    if (!problems.isEmpty())
        return {};
    const QImage &image = png->image;
    const QRect seeThrough = layout.seeThrough;
    const int frame = layout.frameWidth;
    const QRect face = image.rect().adjusted(frame, frame, -frame, -frame);
    int whitePixels = 0;
    int seeThroughFaults = 0;
    int frameFaults = 0;
    int smoothed = 0;
    QRect textInk;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == PureWhite)
                ++whitePixels;
            if (seeThrough.contains(x, y)) {
                seeThroughFaults += c != PureWhite;
                continue;
            }
            if (!face.contains(x, y)) {
                frameFaults += c != RevealFrame;
            } else if (c == qRgb(0, 0, 0)) {
                textInk |= QRect(x, y, 1, 1);
            } else if (c != RevealFace) {
                ++smoothed;
            }
        }
    }
    const int seeThroughPixels = seeThrough.width() * seeThrough.height();
    if (seeThroughFaults > 0 || whitePixels != seeThroughPixels)
        problems << QStringLiteral("%1 pure white pixels, %2 of the bottom-left %3 not")
                        .arg(whitePixels)
                        .arg(seeThroughFaults)
                        .arg(describe(seeThrough));
    if (frameFaults > 0)
        problems
            << QStringLiteral("%1 frame pixels not %2").arg(frameFaults).arg(describe(RevealFrame));
    if (smoothed > 0)
        problems << QStringLiteral("%1 face pixels neither face colour nor black").arg(smoothed);
    if (textInk != layout.textInk)
        problems << QStringLiteral("text ink at %1, not %2")
                        .arg(describe(textInk), describe(layout.textInk));
    return QStringLiteral("only pure white pixels at %1, frame and face colours exact, "
                          "black text %2")
        .arg(describe(seeThrough), describe(textInk));
}

} // namespace

QList<Output> zeigAntwortOutputs()
{
    QList<Output> outputs;
    for (const int scale : Scales) {
        const RevealLayout layout = revealLayout(scale);
        outputs.append({scaledFileName(QStringLiteral("zeigantwort.png"), scale),
                        [scale] { return pngBytes(drawReveal(scale)); },
                        [layout](const QDir &folder, QStringList &problems) {
                            return verifyReveal(layout, folder, problems);
                        }});
    }
    return outputs;
}

} // namespace pictures
