#include "picture/orientation.h"

#include <cstdint>
#include <cstring>

namespace picture::internal {

namespace {

constexpr int App1 = JPEG_APP0 + 1;
constexpr unsigned OrientationTag = 0x0112;
constexpr unsigned ShortType = 3;

// The TIFF structure inside the segment, in the byte order its header names.
class TiffData
{
public:
    TiffData(const JOCTET *data, unsigned size, bool bigEndian)
        : m_data(data), m_size(size), m_bigEndian(bigEndian)
    {}

    bool has(std::uint32_t offset, std::uint32_t length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }
    unsigned u16(std::uint32_t at) const
    {
        return m_bigEndian ? unsigned(m_data[at]) << 8 | m_data[at + 1]
                           : unsigned(m_data[at + 1]) << 8 | m_data[at];
    }
    std::uint32_t u32(std::uint32_t at) const
    {
        const std::uint32_t high = u16(m_bigEndian ? at : at + 2);
        const std::uint32_t low = u16(m_bigEndian ? at + 2 : at);
        return high << 16 | low;
    }

private:
    const JOCTET *m_data;
    unsigned m_size;
    bool m_bigEndian;
};

// The orientation entry of the first image directory (IFD0); 0 where there is none.
int orientationOf(const JOCTET *segment, unsigned length)
{
    static const char Header[] = "Exif\0\0";
    constexpr unsigned HeaderSize = sizeof Header - 1;
    if (length < HeaderSize + 8 || std::memcmp(segment, Header, HeaderSize) != 0)
        return 0;
    const JOCTET *tiff = segment + HeaderSize;
    const unsigned size = length - HeaderSize;
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] != 'I' || tiff[1] != 'I')
        return 0;
    const TiffData data(tiff, size, bigEndian);
    if (data.u16(2) != 42)
        return 0;
    const std::uint32_t directory = data.u32(4);
    if (!data.has(directory, 2))
        return 0;
    const unsigned entries = data.u16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        const std::uint32_t entry = directory + 2 + 12 * i;
        if (!data.has(entry, 12))
            return 0;
        if (data.u16(entry) != OrientationTag)
            continue;
        if (data.u16(entry + 2) != ShortType || data.u32(entry + 4) != 1)
            return 0;
        return int(data.u16(entry + 8));
    }
    return 0;
}

} // namespace

void keepExifData(jpeg_decompress_struct &info)
{
    jpeg_save_markers(&info, App1, 0xFFFF);
}

int exifOrientation(const jpeg_decompress_struct &info)
{
    // A file may carry other APP1 data (XMP) besides, before or after the Exif segment.
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker != App1)
            continue;
        const int orientation = orientationOf(marker->data, marker->data_length);
        if (orientation != 0)
            return orientation >= 1 && orientation <= 8 ? orientation : 1;
    }
    return 1;
}

QPoint storedPixel(int orientation, int x, int y, QSize stored)
{
    const int right = stored.width() - 1;
    const int bottom = stored.height() - 1;
    switch (orientation) {
    case 2: // mirrored left to right
        return {right - x, y};
    case 3: // turned half round
        return {right - x, bottom - y};
    case 4: // mirrored top to bottom
        return {x, bottom - y};
    case 5: // mirrored along the diagonal from the top left
        return {y, x};
    case 6: // stored turned a quarter anticlockwise, shown turned clockwise
        return {y, bottom - x};
    case 7: // mirrored along the other diagonal
        return {right - y, bottom - x};
    case 8: // stored turned a quarter clockwise, shown turned anticlockwise
        return {right - y, x};
    default:
        return {x, y};
    }
}

QImage oriented(const QImage &stored, int orientation)
{
    if (orientation <= 1 || orientation > 8 || stored.isNull())
        return stored;
    const QSize size = orientedSize(stored.size(), orientation);
    QImage upright(size, stored.format());
    if (upright.isNull())
        return upright;
    const auto bytes = std::size_t(stored.depth() / 8);
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = upright.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const QPoint from = storedPixel(orientation, x, y, stored.size());
            std::memcpy(line + std::size_t(x) * bytes,
                        stored.constScanLine(from.y()) + std::size_t(from.x()) * bytes, bytes);
        }
    }
    upright.setDevicePixelRatio(stored.devicePixelRatio());
    return upright;
}

} // namespace picture::internal
