#pragma once

// What the full decoder (Picture) and the row sampler (PictureSampler) share: the limits and
// settings of their libjpeg decoders.

#include "picture/jpegguard.h"

namespace picture::internal {

// Errors jump back to the guard; warnings (corrupt or missing data) are ignored: libjpeg fills
// what is missing with grey and the picture is shown as far as it goes.
void useDecoderErrors(jpeg_decompress_struct &info, JpegErrors &errors);

// Limits a decoder just created: the memory libjpeg may take, and the scans it reads.
void limitDecoder(jpeg_decompress_struct &info, jpeg_progress_mgr &progress);

// Adobe applications write CMYK inverted (0 = full ink), and so do most others; a file
// without the Adobe marker is taken as plain CMYK.
inline void cmykToRgb(const unsigned char *cmyk, bool inverted, unsigned char *rgb)
{
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int c = 0; c < 3; ++c) {
        const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
        rgb[c] = static_cast<unsigned char>((ink * k + 127) / 255);
    }
}

} // namespace picture::internal
