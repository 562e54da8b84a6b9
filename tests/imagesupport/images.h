#pragma once

#include "support/jpegfiles.h"

#include <QImage>

#include <string>

namespace testsupport {

QImage makeImage(int width, int height, const PixelGenerator &pixel);

// Compresses image with libjpeg into path. Throws std::runtime_error when that fails.
void writeJpeg(const std::string &path, const QImage &image, const JpegOptions &options = {});

} // namespace testsupport
