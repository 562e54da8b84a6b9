#include "picture/filesource.h"

#include <cerrno>

#include <unistd.h>

#include <jerror.h>

namespace picture::internal {

namespace {

void initFileSource(j_decompress_ptr info)
{
    reinterpret_cast<FileSource *>(info->src)->startOfFile = true;
}

boolean fillFileSource(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<FileSource *>(info->src);
    ssize_t count = 0;
    do {
        count = ::read(source->descriptor, source->buffer, source->capacity);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        ERREXIT(info, JERR_FILE_READ);
    if (count == 0) {
        if (source->startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = std::size_t(count);
    source->startOfFile = false;
    return TRUE;
}

void skipFileSource(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr *source = info->src;
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        fillFileSource(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= std::size_t(count);
}

void termFileSource(j_decompress_ptr) {}

} // namespace

void useFileSource(jpeg_decompress_struct &info, FileSource &source, JOCTET *buffer,
                   std::size_t capacity)
{
    source.pub.init_source = initFileSource;
    source.pub.fill_input_buffer = fillFileSource;
    source.pub.skip_input_data = skipFileSource;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = termFileSource;
    source.buffer = buffer;
    source.capacity = capacity;
    info.src = &source.pub;
}

void readFromFile(FileSource &source, int descriptor)
{
    source.descriptor = descriptor;
    source.pub.next_input_byte = nullptr;
    source.pub.bytes_in_buffer = 0;
}

} // namespace picture::internal
