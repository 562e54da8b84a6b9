/*
 * Reads the written pictures back and holds each one to the layout that drew it, printing one ok
 * or FAIL line per file. verifyFolder checks both answer badges and the reveal face at scales 1
 * and 2, then the small icon. verifyAppIconFolder checks every application icon size and then the
 * SVG drawing. Each check gets a fresh problems list from report. It returns early after a read,
 * size or format problem, so the pixel tests run only on a well-formed file. Otherwise it scans
 * every pixel, counting faults and growing ink bounds, and it passes only when it appended
 * nothing.
 */
#include "verify.h"

#include "appicon.h"
#include "pictures.h"

#include <QDir>
#include <QFile>
#include <QLineF>
#include <QPainter>
#include <QSet>
#include <QStringList>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace pictures {

namespace {

// The header fields are kept apart from the image, since the decoded QImage does not tell the bit
// depth or colour type the file stores.
struct PngFile
{
    QImage image;
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = 0; // 2: RGB, 3: palette, 6: RGBA
};

// Returns nothing after appending the reason. Width, height, depth and colour type are read at
// fixed header offsets 16, 20, 24 and 25.
std::optional<PngFile> readPng(const QString &path, QStringList &problems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("cannot be read");
        return std::nullopt;
    }
    const QByteArray data = file.readAll();
    // The signature, then the IHDR chunk: length, type, width, height, bit depth, colour type.
    if (data.size() < 26 || !data.startsWith("\x89PNG\r\n\x1a\n") || data.mid(12, 4) != "IHDR") {
        problems << QStringLiteral("is no PNG file");
        return std::nullopt;
    }
    // Most significant byte first: the bytes 00 00 00 CE give 206, the badge width at scale 1.
    const auto bigEndian = [&data](int at) {
        return int(quint8(data[at])) << 24 | int(quint8(data[at + 1])) << 16 |
               int(quint8(data[at + 2])) << 8 | int(quint8(data[at + 3]));
    };
    PngFile png;
    png.width = bigEndian(16);
    png.height = bigEndian(20);
    png.bitDepth = quint8(data[24]);
    png.colourType = quint8(data[25]);
    png.image = QImage::fromData(data, "PNG");
    if (png.image.isNull()) {
        problems << QStringLiteral("does not decode");
        return std::nullopt;
    }
    return png;
}

QString describe(QRect r)
{
    return QStringLiteral("x %1..%2 y %3..%4")
        .arg(r.left())
        .arg(r.right())
        .arg(r.top())
        .arg(r.bottom());
}

QString describe(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Both tests run, so a file may report two problems; the callers stop at either.
void expectOpaqueRgb(const PngFile &png, QSize size, QStringList &problems)
{
    if (QSize(png.width, png.height) != size)
        problems << QStringLiteral("is %1x%2, not %3x%4")
                        .arg(png.width)
                        .arg(png.height)
                        .arg(size.width())
                        .arg(size.height());
    if (png.bitDepth != 8 || png.colourType != 2)
        problems << QStringLiteral("is not 24-bit RGB (depth %1, colour type %2)")
                        .arg(png.bitDepth)
                        .arg(png.colourType);
}

// Shortest distance from p to any segment of the polylines. t is p projected onto the segment and
// clamped to 0..1, so points beyond an end measure to that end. For a=(0,0), b=(10,0) and
// p=(12,3), t is 1.2, clamps to 1, and the distance is about 3.6. The result stays at 1e9 when no
// stroke has two points.
qreal distanceToStrokes(QPointF p, const QList<QPolygonF> &strokes)
{
    qreal nearest = 1e9;
    for (const QPolygonF &stroke : strokes) {
        for (qsizetype i = 0; i + 1 < stroke.size(); ++i) {
            const QPointF a = stroke[i];
            const QPointF ab = stroke[i + 1] - a;
            const qreal t =
                std::clamp(QPointF::dotProduct(p - a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
            nearest = std::min(nearest, QLineF(p, a + t * ab).length());
        }
    }
    return nearest;
}

// A pixel left of the disc's first column is word ink, and any other pixel that is not white is
// disc ink. Pure white inside the disc must lie on the mark.
QString verifyBadge(const Badge &badge, const QString &folder, QStringList &problems)
{
    const auto png = readPng(QDir(folder).filePath(badge.fileName), problems);
    if (!png)
        return {};
    const int scale = badge.scale;
    expectOpaqueRgb(*png, QSize(kBadgeWidth, kBadgeHeight) * scale, problems);
    if (!problems.isEmpty())
        return {};
    const QImage &image = png->image;
    // The bottom-left pixel must be pure white, the colour the picture control draws see-through.
    if (image.pixel(0, image.height() - 1) != kPureWhite)
        problems << QStringLiteral("bottom-left pixel is not pure white");

    // Everything left of the disc is the word, everything from its first column on the disc.
    const QRect discBounds = badge.discBounds();
    const QRgb textColour = badge.textColour.rgb();
    QRect wordInk;
    QRect discInk;
    // The first letter is a capital with a stem on its left: its flat top lies on capTop, while
    // ascenders of the lower case may reach a little higher.
    const int capitalRight = badge.textLeft + badge.capHeight / 2;
    // Only exact text-colour pixels in the first capHeight/2 columns set the capital's top: with
    // textLeft 27 and a capHeight of 20 that is columns 27 to 37. The value starts at the image
    // height, so a missing capital shows up as that row.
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
            // A pixel counts as inside only when its centre lies at least one scaled pixel within
            // the radius, so blended edge pixels are never tested for white.
            const bool inDisc = QLineF(p, centre).length() < badge.discRadius - 1.0 * scale;
            if (c == kPureWhite) {
                // Pure white inside the disc is mark when it lies within half the stroke width
                // plus 0.75 scaled pixels of a stroke; any other pure white pixel there is stray.
                if (inDisc &&
                    distanceToStrokes(p, badge.mark) < badge.markWidth / 2 + 0.75 * scale)
                    ++markPixels;
                else if (inDisc)
                    ++strayWhite;
                continue;
            }
            // Bounds grow pixel by pixel through |=. Starting from a null QRect, the first pixel
            // alone sets them.
            if (x < discBounds.left()) {
                wordInk |= QRect(x, y, 1, 1);
                if (c == textColour) {
                    ++fullTextPixels;
                    if (x <= capitalRight)
                        firstFullRow = std::min(firstFullRow, y);
                }
                continue;
            }
            // The disc's main channel is green when the text colour is greener than it is red, and
            // red otherwise. A pixel whose main channel is below any channel is off-hue:
            // (200,210,200) passes on the green disc, while (220,210,200) fails.
            discInk |= QRect(x, y, 1, 1);
            // Blends towards white keep the order of the channels: the disc stays green or red.
            const int main =
                badge.textColour.green() > badge.textColour.red() ? qGreen(c) : qRed(c);
            if (main < qRed(c) || main < qGreen(c) || main < qBlue(c))
                ++offHue;
        }
    }

    // The word may start one scaled row above capTop, for ascenders, and must end within capHeight
    // plus 6 scaled rows, room for descenders. Its first and last columns must match exactly.
    const int wordRows = badge.capHeight + 6 * scale;
    if (wordInk.left() != badge.textLeft || wordInk.right() != badge.textRight ||
        wordInk.top() < badge.capTop - scale || wordInk.bottom() >= badge.capTop + wordRows)
        problems << QStringLiteral("word ink at %1").arg(describe(wordInk));
    // At least 200 exact text-colour pixels per scale squared (800 at scale 2), so a word drawn
    // only in blends fails.
    if (firstFullRow != badge.capTop || fullTextPixels < 200 * scale * scale)
        problems << QStringLiteral("capital in %1 starts in row %2, %3 pixels in all")
                        .arg(describe(textColour))
                        .arg(firstFullRow)
                        .arg(fullTextPixels);
    // The disc's ink must cover exactly the rectangle that discBounds says the disc touches.
    if (discInk != discBounds)
        problems << QStringLiteral("disc ink at %1, not %2")
                        .arg(describe(discInk), describe(discBounds));
    if (offHue > 0)
        problems << QStringLiteral("%1 disc pixels of the wrong hue").arg(offHue);
    if (strayWhite > 0)
        problems << QStringLiteral("%1 stray pure white pixels in the disc").arg(strayWhite);
    // At least 60 mark pixels at scale 1 and 240 at scale 2.
    if (markPixels < 60 * scale * scale)
        problems << QStringLiteral("mark has only %1 pure white pixels").arg(markPixels);
    return QStringLiteral("word %1 to %2, capital from row %3, disc %4, %5 white mark pixels")
        .arg(wordInk.left())
        .arg(wordInk.right())
        .arg(firstFullRow)
        .arg(describe(discInk))
        .arg(markPixels);
}

// The picture splits into the see-through square, a frame band frameWidth pixels wide at the
// edges, and the inner face. Frame pixels must be exactly the frame colour. Face pixels must be
// exactly the face colour or black, and the bounds of the black must equal layout.textInk.
QString verifyReveal(const RevealLayout &layout, const QString &folder, QStringList &problems)
{
    const QString name = scaledFileName(QStringLiteral("zeigantwort.png"), layout.scale);
    const auto png = readPng(QDir(folder).filePath(name), problems);
    if (!png)
        return {};
    expectOpaqueRgb(*png, layout.size, problems);
    if (!problems.isEmpty())
        return {};
    const QImage &image = png->image;
    const QRect seeThrough = layout.seeThrough;
    const int frame = layout.frameWidth;
    // With frame 2 on the 240x30 picture at scale 1, the face is x 2..237, y 2..27.
    const QRect face = image.rect().adjusted(frame, frame, -frame, -frame);
    int whitePixels = 0;
    int seeThroughFaults = 0;
    int frameFaults = 0;
    int smoothed = 0;
    QRect textInk;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // White is counted everywhere, so with the test below, pure white may appear only in
            // the see-through square.
            if (c == kPureWhite)
                ++whitePixels;
            // The see-through square is tested first, which exempts it from the frame and face
            // rules where it overlaps the frame.
            if (seeThrough.contains(x, y)) {
                seeThroughFaults += c != kPureWhite;
                continue;
            }
            if (!face.contains(x, y)) {
                frameFaults += c != kRevealFrame;
            } else if (c == qRgb(0, 0, 0)) {
                textInk |= QRect(x, y, 1, 1);
            } else if (c != kRevealFace) {
                ++smoothed;
            }
        }
    }
    const int seeThroughPixels = seeThrough.width() * seeThrough.height();
    // A white count equal to the square's area, with no faults in the square, means the square is
    // all white and no white lies outside it.
    if (seeThroughFaults > 0 || whitePixels != seeThroughPixels)
        problems << QStringLiteral("%1 pure white pixels, %2 of the bottom-left %3 not")
                        .arg(whitePixels)
                        .arg(seeThroughFaults)
                        .arg(describe(seeThrough));
    if (frameFaults > 0)
        problems << QStringLiteral("%1 frame pixels not %2")
                        .arg(frameFaults)
                        .arg(describe(kRevealFrame));
    if (smoothed > 0)
        problems << QStringLiteral("%1 face pixels neither face colour nor black").arg(smoothed);
    if (textInk != layout.textInk)
        problems << QStringLiteral("text ink at %1, not %2")
                        .arg(describe(textInk), describe(layout.textInk));
    return QStringLiteral("only pure white pixels at %1, frame and face colours exact, "
                          "black text %2")
        .arg(describe(seeThrough), describe(textInk));
}

QString verifyIcon(const QString &folder, QStringList &problems)
{
    const auto png = readPng(QDir(folder).filePath(QStringLiteral("lotsmar.png")), problems);
    if (!png)
        return {};
    if (QSize(png->width, png->height) != kIconSize) {
        problems << QStringLiteral("is %1x%2").arg(png->width).arg(png->height);
        return {};
    }
    // Converted to ARGB32, so palette files compare as plain colours. Every pixel must be fully
    // transparent or fully opaque, opaque ones must be on the palette, and each must match its
    // mirror across the vertical centre line.
    const QImage image = png->image.convertToFormat(QImage::Format_ARGB32);
    const QList<QRgb> paletteList = standardPalette();
    const QSet<QRgb> palette(paletteList.cbegin(), paletteList.cend());
    QSet<QRgb> used;
    int partialAlpha = 0;
    int offPalette = 0;
    int asymmetric = 0;
    QRect opaque;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const QRgb mirrored = image.pixel(image.width() - 1 - x, y);
            // Transparent pixels match any transparent mirror, whatever their colour bits, while
            // opaque ones must match exactly. Each mismatched pair is counted twice, once from
            // each side.
            if ((qAlpha(c) == 0) != (qAlpha(mirrored) == 0) || (qAlpha(c) != 0 && c != mirrored))
                ++asymmetric;
            if (qAlpha(c) == 0)
                continue;
            if (qAlpha(c) != 255) {
                ++partialAlpha;
                continue;
            }
            opaque |= QRect(x, y, 1, 1);
            used.insert(c);
            offPalette += !palette.contains(c);
        }
    }
    // Counts the pixels of a row that are not fully transparent; it is used only on the first and
    // last opaque rows.
    const auto rowWidth = [&image](int y) {
        int width = 0;
        for (int x = 0; x < image.width(); ++x)
            width += qAlpha(image.pixel(x, y)) != 0;
        return width;
    };
    if (partialAlpha > 0)
        problems << QStringLiteral("%1 pixels neither transparent nor opaque").arg(partialAlpha);
    if (offPalette > 0)
        problems << QStringLiteral("%1 pixels off the 16-colour palette").arg(offPalette);
    if (asymmetric > 0)
        problems << QStringLiteral("%1 pixels differ from their mirror image").arg(asymmetric);
    // QSet::contains with a set requires all three colours to be among those used.
    const QSet<QRgb> signColours{qRgb(255, 0, 0), qRgb(128, 0, 0), qRgb(255, 255, 255)};
    if (!used.contains(signColours))
        problems << QStringLiteral("lacks red, maroon or white");
    // Point down means the top opaque row is at least 24 of 32 pixels wide and the bottom one at
    // most 4. The opaque pixels must also not fill the whole picture.
    if (opaque.isEmpty() || rowWidth(opaque.top()) < 24 || rowWidth(opaque.bottom()) > 4 ||
        image.rect() == opaque)
        problems << QStringLiteral("is no triangle on its point on a transparent ground");
    return QStringLiteral("1-bit alpha, %1 palette colours, symmetric triangle %2")
        .arg(used.size())
        .arg(describe(opaque));
}

QString verifyAppIcon(int size, const QString &folder, QStringList &problems)
{
    using namespace appicon;
    const auto png = readPng(QDir(folder).filePath(pngName(size)), problems);
    if (!png)
        return {};
    // Depth 8 with colour type 6: the application icons must keep a full alpha channel.
    if (png->width != size || png->height != size || png->bitDepth != 8 || png->colourType != 6) {
        problems << QStringLiteral("is %1x%2, depth %3, colour type %4, not %5x%5 RGBA")
                        .arg(png->width)
                        .arg(png->height)
                        .arg(png->bitDepth)
                        .arg(png->colourType)
                        .arg(size);
        return {};
    }
    const QImage image = png->image.convertToFormat(QImage::Format_ARGB32);
    const Layout l = layout(size);
    const int centreX = size / 2;
    const int top = int(l.plate.top());
    const int fieldTop = int(l.field.top());

    // The top edges lie on whole pixels: the rows at them are fully covered, those above empty.
    // Below the plate's edge lies the white rim or the band at once.
    const struct
    {
        // Each sample names a point and its required colour. opaqueOnly samples need only full
        // alpha. The others are compared premultiplied, so any fully transparent pixel equals the
        // colour 0 whatever its colour bits.
        const char *what;
        QPoint at;
        QRgb colour;
        bool opaqueOnly;
    } samples[] = {
        {"corner", {0, 0}, 0, false},
        {"corner", {size - 1, size - 1}, 0, false},
        {"above the sign", {centreX, top - 1}, 0, false},
        {"plate", {centreX, top}, kSignRed, true},
        {"band", {centreX, fieldTop - 1}, kSignRed, false},
        {"field", {centreX, fieldTop}, kSignWhite, false},
        {"field", l.field.centre.toPoint(), kSignWhite, false},
    };
    for (const auto &sample : samples) {
        const QRgb c = image.pixel(sample.at);
        const bool good =
            sample.opaqueOnly ? qAlpha(c) == 255 : qPremultiply(c) == qPremultiply(sample.colour);
        if (!good)
            problems << QStringLiteral("%1 at (%2,%3) is %4 alpha %5")
                            .arg(QLatin1String(sample.what))
                            .arg(sample.at.x())
                            .arg(sample.at.y())
                            .arg(describe(c))
                            .arg(qAlpha(c));
    }

    int asymmetric = 0;
    QList<int> rowWidths(size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // A pixel may differ from its mirror by up to 2 in each premultiplied channel, room
            // for rounding in blended edges. Only fully opaque pixels add to a row's width.
            const QRgb c = qPremultiply(image.pixel(x, y));
            const QRgb m = qPremultiply(image.pixel(size - 1 - x, y));
            const int difference =
                std::max({std::abs(qRed(c) - qRed(m)), std::abs(qGreen(c) - qGreen(m)),
                          std::abs(qBlue(c) - qBlue(m)), std::abs(qAlpha(c) - qAlpha(m))});
            asymmetric += difference > 2;
            rowWidths[y] += qAlpha(c) == 255;
        }
    }
    if (asymmetric > 0)
        problems << QStringLiteral("%1 pixels differ from their mirror image").arg(asymmetric);
    // The last row with any opaque pixel is the triangle's point.
    const auto lastRow =
        std::find_if(rowWidths.crbegin(), rowWidths.crend(), [](int width) { return width > 0; });
    // At size 32 the plate's top row needs at least 24 opaque pixels and the point at most 4; at
    // size 16 these are 12 and 2.
    if (rowWidths.value(top) < size * 3 / 4 || lastRow == rowWidths.crend() ||
        *lastRow > std::max(2, size / 8))
        problems << QStringLiteral("is no triangle on its point");
    return QStringLiteral("RGBA, crisp top edges at rows %1 and %2, symmetric")
        .arg(top)
        .arg(fieldTop);
}

// The scalable drawing must show the same sign as the largest picture.
QString verifyAppIconSvg(const QString &folder, QStringList &problems)
{
    using namespace appicon;
    // Renders the SVG at the largest icon size and compares it with that PNG. A pixel differs when
    // any premultiplied channel is off by more than 8, and up to size squared over 200 such pixels
    // are allowed: 20 at 64x64.
    QSvgRenderer renderer(QDir(folder).filePath(svgName()));
    const int size = iconSizes().constLast();
    if (!renderer.isValid() || renderer.defaultSize() != QSize(size, size)) {
        problems << QStringLiteral("is no valid %1x%1 SVG drawing").arg(size);
        return {};
    }
    const auto png = readPng(QDir(folder).filePath(pngName(size)), problems);
    if (!png)
        return {};
    QImage rendered(size, size, QImage::Format_ARGB32);
    // Filled transparent first, because a new QImage holds undefined pixels and the drawing need
    // not cover every one.
    rendered.fill(Qt::transparent);
    QPainter painter(&rendered);
    renderer.render(&painter);
    // The painter is ended before the pixels are read, so the rendering is complete.
    painter.end();
    const QImage drawn = png->image.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = qPremultiply(rendered.pixel(x, y));
            const QRgb b = qPremultiply(drawn.pixel(x, y));
            differing +=
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))}) > 8;
        }
    }
    if (differing > size * size / 200)
        problems << QStringLiteral("%1 pixels differ from %2").arg(differing).arg(pngName(size));
    return QStringLiteral("renders like %1 (%2 pixels differ)").arg(pngName(size)).arg(differing);
}

// Runs one check on an empty problems list. It prints the summary on ok, or the problems joined by
// semicolons on FAIL; a failing check's summary is not printed.
bool report(QTextStream &out, const QString &name,
            const std::function<QString(QStringList &)> &check)
{
    QStringList problems;
    const QString summary = check(problems);
    if (problems.isEmpty()) {
        out << QStringLiteral("ok   %1: %2\n").arg(name, summary);
        return true;
    }
    out << QStringLiteral("FAIL %1: %2\n").arg(name, problems.join(QStringLiteral("; ")));
    return false;
}

} // namespace

bool verifyAppIconFolder(const QString &folder, QTextStream &out)
{
    // The &= lets every check run after a failure, so each file gets its line.
    bool allPassed = true;
    for (const int size : appicon::iconSizes()) {
        allPassed &= report(out, appicon::pngName(size), [&](QStringList &problems) {
            return verifyAppIcon(size, folder, problems);
        });
    }
    allPassed &= report(out, appicon::svgName(),
                        [&](QStringList &problems) { return verifyAppIconSvg(folder, problems); });
    out.flush();
    return allPassed;
}

bool verifyFolder(const QString &folder, QTextStream &out)
{
    bool allPassed = true;
    // Each badge and the reveal face are checked at both scales against their scaled layouts,
    // since the layouts at scale 2 double every length.
    for (const int scale : {1, 2}) {
        for (const Badge &badge : {richtigBadge(scale), falschBadge(scale)}) {
            allPassed &= report(out, badge.fileName, [&](QStringList &problems) {
                return verifyBadge(badge, folder, problems);
            });
        }
        const RevealLayout reveal = revealLayout(scale);
        allPassed &= report(out, scaledFileName(QStringLiteral("zeigantwort.png"), scale),
                            [&](QStringList &problems) {
                                return verifyReveal(reveal, folder, problems);
                            });
    }
    allPassed &= report(out, QStringLiteral("lotsmar.png"),
                        [&](QStringList &problems) { return verifyIcon(folder, problems); });
    out.flush();
    return allPassed;
}

} // namespace pictures
