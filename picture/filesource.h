#pragma once

// cstdio and cstddef before jpeglib.h, which needs FILE and size_t.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace picture::internal {

// A libjpeg source that reads an open file through one reused buffer, so that no picture is
// ever held whole. At the end of the file it behaves as libjpeg's memory source does: a warning
// and an inserted end-of-image marker, so that cut files decode to the same pixels.
struct FileSource
{
    jpeg_source_mgr pub;
    int descriptor;
    JOCTET *buffer;
    std::size_t capacity;
    bool startOfFile;
};

// Makes source, reading through buffer, the source of a decoder just created.
void useFileSource(jpeg_decompress_struct &info, FileSource &source, JOCTET *buffer,
                   std::size_t capacity);

// Starts reading the open file descriptor, before the decoder reads a header.
void readFromFile(FileSource &source, int descriptor);

} // namespace picture::internal
