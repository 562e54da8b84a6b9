#include "picture/rowsampling.h"

#include "picture/jpegdecoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <jerror.h>

namespace picture::internal {

namespace {

JDIMENSION nextRow(const SampleJob &job)
{
    return job.info->output_scanline;
}

void readOneRow(const SampleJob &job)
{
    JSAMPROW rows[1] = {job.row};
    // A file source never suspends, so one call gives one row.
    if (jpeg_read_scanlines(job.info, rows, 1) != 1)
        ERREXIT(job.info, JERR_BAD_STATE);
}

// Brings the decoder to row `wanted`. Every skip starts on a row-group boundary: a skip from
// inside a row group returns rows from before it with some sampling layouts (1x2 everywhere,
// or 2x2 luma with 1x2 chroma) in libjpeg-turbo 2.1. The rows read up to the boundary cost
// colour conversion, nothing else.
void advanceTo(const SampleJob &job, JDIMENSION wanted)
{
    const auto group = JDIMENSION(job.info->max_v_samp_factor);
    while (nextRow(job) < wanted) {
        if (nextRow(job) % group != 0) {
            readOneRow(job);
        } else if (jpeg_skip_scanlines(job.info, wanted - nextRow(job)) == 0) {
            ERREXIT(job.info, JERR_BAD_STATE);
        }
    }
}

JDIMENSION sourceRow(const SampleJob &job, int y)
{
    return JDIMENSION((2 * std::int64_t(y) + 1) * std::int64_t(job.info->output_height) /
                      (2 * std::int64_t(job.sampledHeight)));
}

QRgb *targetRow(const SampleJob &job, int y)
{
    return reinterpret_cast<QRgb *>(job.firstTargetRow + y * job.targetStride);
}

// Calls sampleRow(source, target) for the sampled rows in order, source being the picture row
// each samples; a row that samples the same picture row as the one above it, as enlarged
// pictures do, is copied instead.
template<typename SampleRow>
void forEachSampledRow(const SampleJob &job, const SampleRow &sampleRow)
{
    const QRgb *previous = nullptr;
    JDIMENSION previousSource = 0;
    for (int y = 0; y < job.sampledHeight; ++y) {
        const JDIMENSION source = sourceRow(job, y);
        QRgb *target = targetRow(job, y);
        if (previous != nullptr && source == previousSource)
            std::memcpy(target, previous, std::size_t(job.sampledWidth) * sizeof(QRgb));
        else
            sampleRow(source, target);
        previous = target;
        previousSource = source;
    }
}

// Reads the rows through libjpeg's scanline interface, skipping the rows nobody samples.
void sampleScanlines(const SampleJob &job)
{
    forEachSampledRow(job, [&job](JDIMENSION source, QRgb *target) {
        advanceTo(job, source);
        readOneRow(job);
        if (job.cmyk) {
            for (int x = 0; x < job.sampledWidth; ++x) {
                unsigned char rgb[3];
                cmykToRgb(job.row + 4 * job.columns[x], job.cmykInverted, rgb);
                target[x] = qRgb(rgb[0], rgb[1], rgb[2]);
            }
        } else {
            for (int x = 0; x < job.sampledWidth; ++x) {
                const unsigned char *pixel = job.row + 3 * job.columns[x];
                target[x] = qRgb(pixel[0], pixel[1], pixel[2]);
            }
        }
    });
}

// Reads the components raw, one iMCU row at a time, and enlarges and converts only the sampled
// pixels: for pictures whose every iMCU row holds a sampled row, most of libjpeg's work after
// the IDCT would be thrown away.
void sampleRaw(const SampleJob &job)
{
    jpeg_decompress_struct *info = job.info;
    const int count = info->num_components;
    const bool ycc420 = count == 3 && info->jpeg_color_space == JCS_YCbCr &&
                        job.planes[0].upsampling == Upsampling::Full &&
                        job.planes[1].upsampling == Upsampling::H2V2Fancy &&
                        job.planes[2].upsampling == Upsampling::H2V2Fancy;
    int iMcuRowsRead = 0;
    JSAMPARRAY planeRows[MAX_COMPONENTS] = {};
    forEachSampledRow(job, [&](JDIMENSION source, QRgb *target) {
        for (int c = 0; c < count; ++c) {
            Plane &plane = job.planes[c];
            const int nearRow = int(source) / plane.vExpand;
            const bool context = plane.upsampling == Upsampling::H1V2Fancy ||
                                 plane.upsampling == Upsampling::H2V2Fancy;
            const int needed = context ? std::min(nearRow + 1, plane.height - 1) : nearRow;
            while (needed >= iMcuRowsRead * plane.rowsPerIMCU) {
                for (int k = 0; k < count; ++k) {
                    Plane &into = job.planes[k];
                    planeRows[k] = into.rows.data() + (iMcuRowsRead % 3) * into.rowsPerIMCU;
                    into.needs.ringBase = (iMcuRowsRead - iMcuRowsRead % 3) * into.rowsPerIMCU;
                }
                if (jpeg_read_raw_data(info, planeRows,
                                       JDIMENSION(info->max_v_samp_factor * DCTSIZE)) == 0)
                    ERREXIT(info, JERR_BAD_STATE);
                ++iMcuRowsRead;
            }
        }
        if (ycc420) {
            sampleYcc420(job.planes, *job.colours, job.sampledWidth, int(source), target);
            return;
        }
        for (int c = 0; c < count; ++c)
            samplePlane(job.planes[c], int(source), job.sampledWidth);
        const JSAMPLE *first = job.planes[0].values.data();
        if (count == 1) {
            for (int x = 0; x < job.sampledWidth; ++x)
                target[x] = qRgb(first[x], first[x], first[x]);
        } else {
            const JSAMPLE *cb = job.planes[1].values.data();
            const JSAMPLE *cr = job.planes[2].values.data();
            for (int x = 0; x < job.sampledWidth; ++x)
                target[x] = job.colours->rgb(first[x], cb[x], cr[x]);
        }
    });
}

} // namespace

void sampleRows(const SampleJob &job)
{
    jpeg_start_decompress(job.info);
    installFlatBlocks(job.info, job.flat);
    for (int c = 0; c < MAX_COMPONENTS; ++c) {
        const bool skips =
            job.planes != nullptr && c < job.info->num_components && job.planes[c].needs.skips;
        job.flat->needs[std::size_t(c)] = skips ? &job.planes[c].needs : nullptr;
    }
    if (job.planes != nullptr)
        sampleRaw(job);
    else
        sampleScanlines(job);
}

} // namespace picture::internal
