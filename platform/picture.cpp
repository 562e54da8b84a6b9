#include "platform/picture.h"

#include "signlib/platformerror.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <jerror.h>

namespace platform {

namespace {

// libjpeg's own allocations (coefficient buffers of progressive files above all) stop here, so a
// small file with a huge header cannot claim gigabytes.
constexpr long MaxJpegMemory = 512L * 1024 * 1024;

signlib::PlatformError JpegError(int code)
{
    return signlib::PlatformError("JPEG-Fehler #" + std::to_string(code));
}

struct JpegErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrorManager *>(cinfo->err)->jump, 1);
}

// Warnings (corrupt or missing data) are ignored: libjpeg fills what is missing with grey and
// the picture is shown as far as it goes.
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// Runs one libjpeg call sequence. setjmp's frame and everything step calls into hold only
// trivially destructible objects, so the longjmp out of libjpeg skips no destructor; the
// C++ exception is thrown only after the jump has returned here. Returns libjpeg's message code,
// or 0 on success.
template<typename Step> int RunGuarded(JpegErrorManager &errors, const Step &step) noexcept
{
    if (setjmp(errors.jump) != 0)
        return errors.pub.msg_code != 0 ? errors.pub.msg_code : JERR_BAD_STATE;
    step();
    return 0;
}

// One decompression of an in-memory JPEG file: reads the header on construction, then delivers
// the picture row by row in 24-bit RGB. Every libjpeg error becomes "JPEG-Fehler #<code>".
class JpegReader
{
public:
    JpegReader(const unsigned char *data, std::size_t size)
    {
        m_info.err = jpeg_std_error(&m_errors.pub);
        m_errors.pub.error_exit = JumpOnError;
        m_errors.pub.emit_message = IgnoreMessage;
        m_errors.pub.output_message = IgnoreOutput;

        jpeg_decompress_struct *info = &m_info;
        const unsigned long length = static_cast<unsigned long>(size);
        const int code = RunGuarded(m_errors, [info, data, length] {
            jpeg_create_decompress(info);
            info->mem->max_memory_to_use = MaxJpegMemory;
            jpeg_mem_src(info, data, length);
            jpeg_read_header(info, TRUE);
        });
        if (code != 0) {
            // No destructor runs for an object whose constructor throws.
            jpeg_destroy_decompress(&m_info);
            throw JpegError(code);
        }
    }

    ~JpegReader() { jpeg_destroy_decompress(&m_info); }

    JpegReader(const JpegReader &) = delete;
    JpegReader &operator=(const JpegReader &) = delete;

    int Width() const { return static_cast<int>(m_info.image_width); }
    int Height() const { return static_cast<int>(m_info.image_height); }
    int NextRow() const { return static_cast<int>(m_info.output_scanline); }

    // Starts decoding at full size with libjpeg's default quality settings, which define the
    // exact pixels.
    void Start()
    {
        m_cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
        // libjpeg has no CMYK to RGB conversion; it hands out CMYK and we convert.
        m_info.out_color_space = m_cmyk ? JCS_CMYK : JCS_RGB;
        jpeg_decompress_struct *info = &m_info;
        Check(RunGuarded(m_errors, [info] { jpeg_start_decompress(info); }));
        if (m_cmyk)
            m_cmykRow = std::make_unique<unsigned char[]>(std::size_t(m_info.output_width) * 4);
    }

    // Reads the next row into rgb, 3 bytes for each of Width() pixels.
    void ReadRow(unsigned char *rgb)
    {
        jpeg_decompress_struct *info = &m_info;
        JSAMPROW row = m_cmyk ? m_cmykRow.get() : rgb;
        Check(RunGuarded(m_errors, [info, row] {
            JSAMPROW rows[1] = {row};
            // A memory source never suspends, so one call gives one row.
            if (jpeg_read_scanlines(info, rows, 1) != 1)
                ERREXIT(info, JERR_BAD_STATE);
        }));
        if (m_cmyk)
            ConvertCmykRow(m_cmykRow.get(), rgb, m_info.output_width);
    }

private:
    void Check(int code) const
    {
        if (code != 0)
            throw JpegError(code);
    }

    // Adobe applications write CMYK inverted (0 = full ink), and so do most others; a file
    // without the Adobe marker is taken as plain CMYK.
    void ConvertCmykRow(const unsigned char *cmyk, unsigned char *rgb, JDIMENSION width) const
    {
        const bool inverted = m_info.saw_Adobe_marker;
        for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
            const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
                rgb[c] = static_cast<unsigned char>((ink * k + 127) / 255);
            }
        }
    }

    jpeg_decompress_struct m_info{};
    JpegErrorManager m_errors{};
    bool m_cmyk = false;
    std::unique_ptr<unsigned char[]> m_cmykRow;
};

// The extension after the last dot of the file name (not of a folder), lower-cased in A to Z
// only, without the dot.
std::string LowerExtension(const std::string &fileName)
{
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        return {};
    std::string extension = fileName.substr(dot + 1);
    for (char &c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

std::vector<unsigned char> ReadWholeFile(const std::string &fileName)
{
    const auto cannotOpen = [&fileName] {
        return signlib::PlatformError("Datei " + fileName + " kann nicht geöffnet werden");
    };
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file)
        throw cannotOpen();
    std::vector<unsigned char> data;
    unsigned char buffer[64 * 1024];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        data.insert(data.end(), buffer, buffer + count);
    // A folder opens but cannot be read.
    if (std::ferror(file.get()))
        throw cannotOpen();
    return data;
}

} // namespace

void Picture::LoadFromFile(const std::string &fileName)
{
    const std::string extension = LowerExtension(fileName);
    if (extension != "jpg" && extension != "jpeg")
        throw signlib::PlatformError("Unbekannte Bilddateierweiterung (." + extension + ")");

    std::vector<unsigned char> data = ReadWholeFile(fileName);
    int width = 0;
    int height = 0;
    // An empty file holds no picture but is no error either.
    if (!data.empty()) {
        const JpegReader reader(data.data(), data.size());
        width = reader.Width();
        height = reader.Height();
    }
    m_data = std::move(data);
    m_width = width;
    m_height = height;
}

QImage Picture::Decode() const
{
    if (IsEmpty())
        return {};
    JpegReader reader(m_data.data(), m_data.size());
    if (static_cast<long long>(reader.Width()) * reader.Height() > MaxDecodedPixels)
        throw JpegError(JERR_IMAGE_TOO_BIG);
    reader.Start();
    QImage image(reader.Width(), reader.Height(), QImage::Format_RGB888);
    if (image.isNull())
        throw JpegError(JERR_OUT_OF_MEMORY);
    while (reader.NextRow() < reader.Height())
        reader.ReadRow(image.scanLine(reader.NextRow()));
    return image;
}

} // namespace platform
