#pragma once

#include <QByteArray>

class QImage;

// Encodes a baseline JPEG without chroma subsampling (4:4:4) at the given quality. The bytes
// depend on the pixels alone: no time stamp or other varying data goes into the file.
// Returns an empty array when libjpeg fails.
QByteArray encodeJpeg(const QImage &image, int quality);
