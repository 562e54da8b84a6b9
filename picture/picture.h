#pragma once

#include <QImage>

#include <string>

namespace picture {

// A picture loaded from a file, chosen by the file's extension. Loading reads the whole file
// and the JPEG header; the pixels are decoded on demand. A failed load throws
// signlib::PlatformError and leaves the previous content as it was.
class Picture
{
public:
    // Throws "Datei <path> kann nicht geöffnet werden", "Datei <path> ist zu groß: ...",
    // "JPEG-Fehler #<code>" or "Unbekannte Bilddateierweiterung (.<ext>)".
    void LoadFromFile(const std::string &fileName);

    bool IsEmpty() const { return m_width == 0 || m_height == 0; }
    // The picture's size upright: turned as its Exif orientation says, as Decode gives it.
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The whole picture at full size in 24-bit colour (QImage::Format_RGB888), turned and
    // mirrored upright as its Exif orientation says.
    // Throws "JPEG-Fehler #<code>" when the pixel data cannot be decoded, or when the
    // picture is larger than MaxDecodedPixels. An empty picture gives a null image.
    QImage Decode() const;

    // Beyond this a full-size decode is refused instead of exhausting memory.
    static constexpr long long MaxDecodedPixels = 200'000'000;

private:
    std::string m_data;
    int m_width = 0;
    int m_height = 0;
    int m_orientation = 1;
};

} // namespace picture
