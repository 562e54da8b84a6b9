#pragma once

// The orientation a camera records in a picture's Exif data: how the stored pixels are turned
// and mirrored to stand upright. Values as Exif numbers them, 1 (as stored) to 8.

#include "picture/jpegguard.h"

#include <QImage>
#include <QPoint>
#include <QSize>

namespace picture::internal {

// Asks the decoder to keep the APP1 segments that carry Exif data; before the header is read.
void keepExifData(jpeg_decompress_struct &info);

// The orientation in the Exif data of a header just read with keepExifData; 1 for a file
// without it, or with a value that is none.
int exifOrientation(const jpeg_decompress_struct &info);

// Orientations 5 to 8 turn the picture by a quarter: its width becomes its height.
inline bool swapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

inline QSize orientedSize(QSize stored, int orientation)
{
    return swapsSides(orientation) ? stored.transposed() : stored;
}

// The stored pixel shown at (x, y) of the upright picture, for a stored picture of the size
// given.
QPoint storedPixel(int orientation, int x, int y, QSize stored);

// The picture upright; the same image for orientation 1. A null image when memory runs out.
QImage oriented(const QImage &stored, int orientation);

} // namespace picture::internal
