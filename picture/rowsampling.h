#pragma once

// The sampling loop of PictureSampler: the sampled rows of a picture, read through libjpeg's
// scanline interface or as raw components, into the target image.

#include "picture/flatblocks.h"
#include "picture/upsampling.h"

#include <QImage>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace picture::internal {

// Everything the sampling loop needs, in plain data: it runs between setjmp and a possible
// longjmp out of libjpeg.
struct SampleJob
{
    j_decompress_ptr info;
    FlatBlocks *flat;
    unsigned char *row;
    const int *columns;
    int sampledWidth;
    int sampledHeight;
    uchar *firstTargetRow;
    qsizetype targetStride;
    bool cmyk;
    bool cmykInverted;
    // Set for reading raw components; the scanline path otherwise.
    Plane *planes;
    const ColourTables *colours;
};

// Starts the decompression and samples every row of job. Runs between setjmp and a possible
// longjmp out of libjpeg, so it holds only trivially destructible objects.
void sampleRows(const SampleJob &job);

} // namespace picture::internal
