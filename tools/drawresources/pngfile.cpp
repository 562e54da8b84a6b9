/*
 * Turns a drawn image into PNG bytes at a fixed resolution, and reads a written file back for the
 * checks. readPng takes the width, height, bit depth and colour type straight from the header
 * bytes, because the decoded QImage does not say how the file stores its pixels. expectOpaqueRgb
 * then compares those header fields with the wanted size and with 24-bit RGB. Each failure is
 * appended to the caller's problems list as a short phrase, and describe formats rectangles and
 * colours for the same messages.
 */
#include "pngfile.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <stdexcept>

namespace pictures {

QByteArray pngBytes(QImage image)
{
    // The resolution would otherwise follow the screen; fixed, the files do not depend on it.
    const int dotsPerMeter = 3780; // 96 dpi
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    // The buffer writes into bytes, so the encoded file is returned without touching the disk.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw std::runtime_error("cannot encode PNG: " + writer.errorString().toStdString());
    return bytes;
}

std::optional<PngFile> readPng(const QString &path, QStringList &problems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("cannot be read");
        return std::nullopt;
    }
    // Header offsets: width at 16, height at 20, bit depth at 24 and colour type at 25, so a file
    // needs at least 26 bytes.
    const QByteArray data = file.readAll();
    // The signature, then the IHDR chunk: length, type, width, height, bit depth, colour type.
    if (data.size() < 26 || !data.startsWith("\x89PNG\r\n\x1a\n") || data.mid(12, 4) != "IHDR") {
        problems << QStringLiteral("is no PNG file");
        return std::nullopt;
    }
    // PNG stores integers most significant byte first: the bytes 00 00 00 32 give 50.
    const auto bigEndian = [&data](int at) {
        return int(quint8(data[at])) << 24 | int(quint8(data[at + 1])) << 16 |
               int(quint8(data[at + 2])) << 8 | int(quint8(data[at + 3]));
    };
    PngFile png;
    png.width = bigEndian(16);
    png.height = bigEndian(20);
    png.bitDepth = quint8(data[24]);
    png.colourType = quint8(data[25]);
    // Decodes the whole file again, so a file whose header passes but whose data is damaged is
    // still rejected.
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

void expectOpaqueRgb(const PngFile &png, QSize size, QStringList &problems)
{
    // Size and format are tested separately, so one file may add two problems.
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

} // namespace pictures
