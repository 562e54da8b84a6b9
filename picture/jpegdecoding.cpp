#include "picture/jpegdecoding.h"

#include <jerror.h>

namespace picture::internal {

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

} // namespace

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

} // namespace picture::internal
