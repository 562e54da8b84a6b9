#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// Writing the pictures as PNG files and reading them back for the checks.
namespace pictures {

// The image as a PNG file at 96 dpi; throws std::runtime_error when it cannot be encoded.
QByteArray pngBytes(QImage image);

// A PNG file read back, with what its header says of how it is stored.
struct PngFile
{
    QImage image;
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = 0; // 2: RGB, 3: palette, 6: RGBA
};

// The file at path, or nothing with the reason appended to problems.
std::optional<PngFile> readPng(const QString &path, QStringList &problems);

// Appends to problems unless the file is size pixels of 24-bit RGB.
void expectOpaqueRgb(const PngFile &png, QSize size, QStringList &problems);

// "x 0..9 y 2..5" and "(255,0,0)", for the checks' messages.
QString describe(QRect r);
QString describe(QRgb c);

} // namespace pictures
