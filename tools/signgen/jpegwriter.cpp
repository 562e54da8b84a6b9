#include "jpegwriter.h"

#include "picture/jpegguard.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace {

// Runs under libjpeg's error guard: everything here is trivially destructible.
void compress(jpeg_compress_struct &cinfo, const uchar *pixels, int width, int height,
              qsizetype stride, int quality, unsigned char **buffer, unsigned long *size)
{
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Red borders on white would bleed with halved chroma resolution.
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
}

} // namespace

QByteArray encodeJpeg(const QImage &image, int quality)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo;
    picture::JpegErrors errors;
    picture::useJpegErrors(cinfo, errors);
    const bool ok = picture::runJpegGuarded(errors, [&] {
                        compress(cinfo, rgb.constBits(), rgb.width(), rgb.height(),
                                 rgb.bytesPerLine(), quality, &buffer, &size);
                    }) == 0;
    jpeg_destroy_compress(&cinfo);
    // The destination may have moved its buffer without telling us; leaking it is safer than
    // freeing a stale pointer.
    if (!ok)
        buffer = nullptr;
    QByteArray result;
    if (ok)
        result = QByteArray(reinterpret_cast<const char *>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return result;
}
