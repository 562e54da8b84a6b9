#include "platform/jpegdecoding.h"

#include "signlib/text.h"

#include <jerror.h>

namespace platform {

namespace {

// libjpeg's own allocations (coefficient buffers of progressive files above all) stop here, so a
// small file with a huge header cannot claim gigabytes. The tile decoders share one such budget
// instead (DecoderMemory).
constexpr long MaxJpegMemory = 512L * 1024 * 1024;

// Encoders write up to about twenty scans. Every scan is decoded over the whole picture, so a
// small file that repeats one scan thousands of times would keep the decoder busy for minutes.
constexpr int MaxScans = 64;

// libjpeg's progress monitor sees every scan as it is read.
void stopAfterMaxScans(j_common_ptr info)
{
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxScans)
        ERREXIT(info, JERR_BAD_PROGRESSION);
}

void ignoreMessage(j_common_ptr, int) {}
void ignoreOutput(j_common_ptr) {}

// The extension after the last dot of the file name (not of a folder), lower-cased in A to Z
// only, without the dot.
std::string lowerExtension(const std::string &fileName)
{
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        return {};
    return signlib::lowerAsciiLetters(std::string_view(fileName).substr(dot + 1));
}

} // namespace

signlib::PlatformError jpegError(int code)
{
    return signlib::PlatformError("JPEG-Fehler #" + std::to_string(code));
}

signlib::PlatformError CannotOpen(const std::string &fileName)
{
    return signlib::PlatformError("Datei " + fileName + " kann nicht geöffnet werden");
}

void checkExtension(const std::string &fileName)
{
    const std::string extension = lowerExtension(fileName);
    if (extension != "jpg" && extension != "jpeg")
        throw signlib::PlatformError("Unbekannte Bilddateierweiterung (." + extension + ")");
}

void useDecoderErrors(jpeg_decompress_struct &info, JpegErrors &errors)
{
    useJpegErrors(info, errors);
    errors.pub.emit_message = ignoreMessage;
    errors.pub.output_message = ignoreOutput;
}

void limitDecoder(jpeg_decompress_struct &info, jpeg_progress_mgr &progress)
{
    info.mem->max_memory_to_use = MaxJpegMemory;
    progress.progress_monitor = stopAfterMaxScans;
    info.progress = &progress;
}

} // namespace platform
