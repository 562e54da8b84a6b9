#include "imagesupport/images.h"

namespace testsupport {

QImage makeImage(int width, int height, const PixelGenerator &pixel)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixel(x, y));
    }
    return image;
}

void writeJpeg(const std::string &path, const QImage &image, const JpegOptions &options)
{
    writeJpeg(
        path, image.width(), image.height(), [&image](int x, int y) { return image.pixel(x, y); },
        options);
}

} // namespace testsupport
