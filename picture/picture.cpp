#include "picture/picture.h"

#include "picture/jpegdecoding.h"
#include "picture/orientation.h"
#include "picture/picturefile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <jerror.h>

namespace picture {

using namespace internal;

namespace {

// One decompression of an in-memory JPEG file: reads the header on construction, then delivers
// the picture row by row in 24-bit RGB. Every libjpeg error becomes "JPEG-Fehler #<code>".
class JpegReader
{
public:
    JpegReader(const unsigned char *data, std::size_t size)
    {
        useDecoderErrors(m_info, m_errors);
        jpeg_decompress_struct *info = &m_info;
        jpeg_progress_mgr *progress = &m_progress;
        const unsigned long length = static_cast<unsigned long>(size);
        const int code = runJpegGuarded(
            m_errors,
            [info, progress, data, length] {
                jpeg_create_decompress(info);
                limitDecoder(*info, *progress);
                jpeg_mem_src(info, data, length);
                keepExifData(*info);
                jpeg_read_header(info, TRUE);
            },
            JERR_BAD_STATE);
        if (code != 0) {
            // No destructor runs for an object whose constructor throws.
            jpeg_destroy_decompress(&m_info);
            throw jpegError(code);
        }
    }

    ~JpegReader() { jpeg_destroy_decompress(&m_info); }

    JpegReader(const JpegReader &) = delete;
    JpegReader &operator=(const JpegReader &) = delete;

    int Width() const { return static_cast<int>(m_info.image_width); }
    int Height() const { return static_cast<int>(m_info.image_height); }
    int nextRow() const { return static_cast<int>(m_info.output_scanline); }
    int orientation() const { return exifOrientation(m_info); }

    // Starts decoding at full size with libjpeg's default quality settings, which define the
    // exact pixels.
    void start()
    {
        m_cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
        // libjpeg has no CMYK to RGB conversion; it hands out CMYK and we convert.
        m_info.out_color_space = m_cmyk ? JCS_CMYK : JCS_RGB;
        jpeg_decompress_struct *info = &m_info;
        check(runJpegGuarded(
            m_errors, [info] { jpeg_start_decompress(info); }, JERR_BAD_STATE));
        if (m_cmyk)
            m_cmykRow = std::make_unique<unsigned char[]>(std::size_t(m_info.output_width) * 4);
    }

    // Reads the next row into rgb, 3 bytes for each of Width() pixels.
    void readRow(unsigned char *rgb)
    {
        jpeg_decompress_struct *info = &m_info;
        JSAMPROW row = m_cmyk ? m_cmykRow.get() : rgb;
        check(runJpegGuarded(
            m_errors,
            [info, row] {
                JSAMPROW rows[1] = {row};
                // A memory source never suspends, so one call gives one row.
                if (jpeg_read_scanlines(info, rows, 1) != 1)
                    ERREXIT(info, JERR_BAD_STATE);
            },
            JERR_BAD_STATE));
        if (m_cmyk)
            convertCmykRow(m_cmykRow.get(), rgb, m_info.output_width);
    }

private:
    void check(int code) const
    {
        if (code != 0)
            throw jpegError(code);
    }

    void convertCmykRow(const unsigned char *cmyk, unsigned char *rgb, JDIMENSION width) const
    {
        const bool inverted = m_info.saw_Adobe_marker;
        for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3)
            cmykToRgb(cmyk, inverted, rgb);
    }

    jpeg_decompress_struct m_info{};
    JpegErrors m_errors{};
    jpeg_progress_mgr m_progress{};
    bool m_cmyk = false;
    std::unique_ptr<unsigned char[]> m_cmykRow;
};

} // namespace

void Picture::LoadFromFile(const std::string &fileName)
{
    std::string data = readPictureFile(fileName);
    QSize size(0, 0);
    int orientation = 1;
    // An empty file holds no picture but is no error either.
    if (!data.empty()) {
        const JpegReader reader(reinterpret_cast<const unsigned char *>(data.data()), data.size());
        orientation = reader.orientation();
        size = orientedSize({reader.Width(), reader.Height()}, orientation);
    }
    m_data = std::move(data);
    m_width = size.width();
    m_height = size.height();
    m_orientation = orientation;
}

QImage Picture::Decode() const
{
    if (IsEmpty())
        return {};
    JpegReader reader(reinterpret_cast<const unsigned char *>(m_data.data()), m_data.size());
    if (static_cast<long long>(reader.Width()) * reader.Height() > MaxDecodedPixels)
        throw jpegError(JERR_IMAGE_TOO_BIG);
    reader.start();
    QImage image(reader.Width(), reader.Height(), QImage::Format_RGB888);
    if (image.isNull())
        throw jpegError(JERR_OUT_OF_MEMORY);
    while (reader.nextRow() < reader.Height())
        reader.readRow(image.scanLine(reader.nextRow()));
    if (m_orientation == 1)
        return image;
    image = oriented(image, m_orientation);
    if (image.isNull())
        throw jpegError(JERR_OUT_OF_MEMORY);
    return image;
}

} // namespace picture
