#include "picture/upsampling.h"

#include <algorithm>

namespace picture::internal {

Upsampling upsamplingOf(const jpeg_decompress_struct &info, const jpeg_component_info &component)
{
    const int hIn = component.h_samp_factor;
    const int vIn = component.v_samp_factor;
    const int hOut = info.max_h_samp_factor;
    const int vOut = info.max_v_samp_factor;
    const bool fancy = info.do_fancy_upsampling && info.min_DCT_scaled_size > 1;
    const bool wide = component.downsampled_width > 2;
    if (hIn == hOut && vIn == vOut)
        return Upsampling::Full;
    if (hIn * 2 == hOut && vIn == vOut)
        return fancy && wide ? Upsampling::H2V1Fancy : Upsampling::Box;
    if (hIn == hOut && vIn * 2 == vOut && fancy)
        return Upsampling::H1V2Fancy;
    if (hIn * 2 == hOut && vIn * 2 == vOut)
        return fancy && wide ? Upsampling::H2V2Fancy : Upsampling::Box;
    if (hOut % hIn == 0 && vOut % vIn == 0)
        return Upsampling::Box;
    return Upsampling::Unsupported;
}

void samplePlane(Plane &plane, int source, int sampledWidth)
{
    const int nearRow = source / plane.vExpand;
    const bool lower = source % 2 == 1;
    const int nextRow = lower ? std::min(nearRow + 1, plane.height - 1) : std::max(nearRow - 1, 0);
    const JSAMPLE *in0 = plane.Row(nearRow);
    const JSAMPLE *in1 = plane.Row(nextRow);
    const int *nearest = plane.nearest.data();
    const int *next = plane.next.data();
    const unsigned char *bias = plane.bias.data();
    JSAMPLE *out = plane.values.data();
    switch (plane.upsampling) {
    case Upsampling::Full:
    case Upsampling::Box:
        for (int x = 0; x < sampledWidth; ++x)
            out[x] = in0[nearest[x]];
        break;
    case Upsampling::H2V1Fancy:
        for (int x = 0; x < sampledWidth; ++x)
            out[x] = JSAMPLE((3 * in0[nearest[x]] + in0[next[x]] + bias[x]) >> 2);
        break;
    case Upsampling::H1V2Fancy: {
        const int rounding = lower ? 2 : 1;
        for (int x = 0; x < sampledWidth; ++x)
            out[x] = JSAMPLE((3 * in0[nearest[x]] + in1[nearest[x]] + rounding) >> 2);
        break;
    }
    case Upsampling::H2V2Fancy:
        for (int x = 0; x < sampledWidth; ++x) {
            const int nearSum = 3 * in0[nearest[x]] + in1[nearest[x]];
            const int nextSum = 3 * in0[next[x]] + in1[next[x]];
            out[x] = JSAMPLE((3 * nearSum + nextSum + bias[x]) >> 4);
        }
        break;
    case Upsampling::Unsupported:
        break;
    }
}

void sampleYcc420(const Plane *planes, const ColourTables &colours, int sampledWidth, int source,
                  QRgb *target)
{
    const Plane &luma = planes[0];
    const Plane &blue = planes[1];
    const Plane &red = planes[2];
    const int nearRow = source / 2;
    const bool lower = source % 2 == 1;
    const int nextRow = lower ? std::min(nearRow + 1, blue.height - 1) : std::max(nearRow - 1, 0);
    const JSAMPLE *y = luma.Row(source);
    const JSAMPLE *cb0 = blue.Row(nearRow);
    const JSAMPLE *cb1 = blue.Row(nextRow);
    const JSAMPLE *cr0 = red.Row(nearRow);
    const JSAMPLE *cr1 = red.Row(nextRow);
    const int *lumaColumn = luma.nearest.data();
    const int *nearest = blue.nearest.data();
    const int *next = blue.next.data();
    const unsigned char *bias = blue.bias.data();
    for (int x = 0; x < sampledWidth; ++x) {
        const int n = nearest[x];
        const int m = next[x];
        const int cb = (3 * (3 * cb0[n] + cb1[n]) + 3 * cb0[m] + cb1[m] + bias[x]) >> 4;
        const int cr = (3 * (3 * cr0[n] + cr1[n]) + 3 * cr0[m] + cr1[m] + bias[x]) >> 4;
        target[x] = colours.rgb(y[lumaColumn[x]], cb, cr);
    }
}

ColourTables::ColourTables()
{
    constexpr int Bits = 16;
    const auto fix = [](double value) {
        return int(value * (1 << Bits) + 0.5);
    };
    constexpr int Half = 1 << (Bits - 1);
    for (int i = 0; i < 256; ++i) {
        const int x = i - 128;
        crToRed[std::size_t(i)] = (fix(1.40200) * x + Half) >> Bits;
        cbToBlue[std::size_t(i)] = (fix(1.77200) * x + Half) >> Bits;
        crToGreen[std::size_t(i)] = -fix(0.71414) * x;
        cbToGreen[std::size_t(i)] = -fix(0.34414) * x + Half;
    }
    for (int i = 0; i < 768; ++i)
        limit[std::size_t(i)] = static_cast<unsigned char>(std::clamp(i - 256, 0, 255));
}

} // namespace picture::internal
