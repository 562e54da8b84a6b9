#pragma once

// The row sampler's copy of libjpeg's upsampling (jdsample.c) and YCbCr to RGB conversion
// (jdcolor.c), for the sampled pixels only and giving exactly libjpeg's values.

#include "picture/flatblocks.h"

#include <QRgb>

#include <array>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace picture::internal {

// How libjpeg (jdsample.c) enlarges a component to the picture's size, at full scale.
enum class Upsampling { Full, Box, H2V1Fancy, H1V2Fancy, H2V2Fancy, Unsupported };

Upsampling upsamplingOf(const jpeg_decompress_struct &info, const jpeg_component_info &component);

// One component read as libjpeg stores it (raw, before enlarging and colour conversion): the
// last three iMCU rows in a ring, and where each sampled column finds its samples.
struct Plane
{
    Upsampling upsampling = Upsampling::Full;
    int hExpand = 1;
    int vExpand = 1;
    int width = 0;
    int height = 0;
    int rowsPerIMCU = 0;
    int ringRows = 0;
    std::size_t stride = 0;
    std::vector<JSAMPLE> ring;
    std::vector<JSAMPROW> rows;
    // Per sampled column: the nearest sample, the next nearest and the rounding of the mix.
    std::vector<int> nearest;
    std::vector<int> next;
    std::vector<unsigned char> bias;
    std::vector<JSAMPLE> values;
    BlockNeeds needs;

    const JSAMPLE *Row(int row) const { return ring.data() + std::size_t(row % ringRows) * stride; }
};

// YCbCr to RGB as libjpeg (jdcolor.c) converts it, in the same fixed point, with its clamping.
struct ColourTables
{
    std::array<int, 256> crToRed{};
    std::array<int, 256> cbToBlue{};
    std::array<int, 256> crToGreen{};
    std::array<int, 256> cbToGreen{};
    // Clamps -256 to 511 into 0 to 255.
    std::array<unsigned char, 768> limit{};

    ColourTables();

    QRgb rgb(int luma, int cb, int cr) const
    {
        const unsigned char *clamp = limit.data() + 256;
        return qRgb(clamp[luma + crToRed[std::size_t(cr)]],
                    clamp[luma + ((cbToGreen[std::size_t(cb)] + crToGreen[std::size_t(cr)]) >> 16)],
                    clamp[luma + cbToBlue[std::size_t(cb)]]);
    }
};

// The sampled columns of one component on picture row `source`, enlarged exactly as libjpeg's
// upsampler does it (the fancy ones mix the nearest sample 3:1 with the next nearest, the edges
// repeating the outermost samples), into plane.values.
void samplePlane(Plane &plane, int source, int sampledWidth);

// The most common layout, 4:2:0 with fancy upsampling, in one pass: both chroma components
// share their sample positions. planes holds luma, blue and red.
void sampleYcc420(const Plane *planes, const ColourTables &colours, int sampledWidth, int source,
                  QRgb *target);

} // namespace picture::internal
