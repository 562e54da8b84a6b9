#include "platform/picture.h"

#include "platform/flatblocks.h"
#include "platform/jpegdecoding.h"
#include "platform/upsampling.h"
#include "signlib/regularfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <jerror.h>

namespace platform {

namespace {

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

// The most that sampling a picture for a tile can hold, libjpeg's memory and ours: for a file
// of several scans, the coefficients of every block, which libjpeg keeps until the last scan;
// besides, rows of samples in proportion to the width. Needs the output dimensions computed.
std::int64_t memoryNeed(j_decompress_ptr info)
{
    // libjpeg's tables and small pools.
    std::int64_t need = std::int64_t(1) << 20;
    const bool wholePicture = jpeg_has_multiple_scans(info) || info->buffered_image;
    const auto roundUp = [](std::int64_t value, std::int64_t step) {
        return (value + step - 1) / step * step;
    };
    for (int c = 0; c < info->num_components; ++c) {
        const jpeg_component_info &component = info->comp_info[c];
        const std::int64_t blocksWide = roundUp(component.width_in_blocks, component.h_samp_factor);
        const std::int64_t blocksHigh =
            roundUp(component.height_in_blocks, component.v_samp_factor);
        if (wholePicture)
            need += blocksWide * blocksHigh * DCTSIZE2 * std::int64_t(sizeof(JCOEF));
        // Rows of one iMCU at full width, some eight times over: libjpeg's buffers with their
        // context rows, the upsampler's, and the three iMCU rows of our own.
        need += blocksWide * DCTSIZE * info->max_v_samp_factor * DCTSIZE * 8;
    }
    // The row read and its CMYK form.
    need += std::int64_t(info->output_width) * 8;
    return need;
}

} // namespace

struct PictureSampler::Decoder
{
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    FileSource source{};
    std::vector<JOCTET> input = std::vector<JOCTET>(64 * 1024);
    std::vector<unsigned char> row;
    std::vector<int> columns;
    FlatBlocks flat;
    std::array<Plane, 3> planes;
    ColourTables colours;
    bool created = false;

    void create();
    void destroy();
    bool planRaw(int sampledWidth, int sampledHeight);
};

// Reading raw components pays where every iMCU row holds a sampled row; where whole iMCU rows
// go unsampled, skipping them saves their IDCT. Needs the output dimensions computed.
bool PictureSampler::Decoder::planRaw(int sampledWidth, int sampledHeight)
{
    // The colour spaces of nearly all files; the others take the scanline path.
    const bool ycc = info.jpeg_color_space == JCS_YCbCr && info.num_components == 3;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1;
    if (!(ycc || grey) || sampledHeight == 0 || info.data_precision != 8)
        return false;
    const int iMcuHeight = info.max_v_samp_factor * DCTSIZE;
    if (int(info.image_height) / sampledHeight >= 2 * iMcuHeight)
        return false;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        Plane &plane = planes[std::size_t(c)];
        plane.upsampling = upsamplingOf(info, component);
        if (plane.upsampling == Upsampling::Unsupported || component.DCT_scaled_size != DCTSIZE)
            return false;
        plane.hExpand = info.max_h_samp_factor / component.h_samp_factor;
        plane.vExpand = info.max_v_samp_factor / component.v_samp_factor;
        plane.width = int(component.downsampled_width);
        plane.height = int(component.downsampled_height);
        plane.rowsPerIMCU = component.v_samp_factor * DCTSIZE;
        plane.ringRows = 3 * plane.rowsPerIMCU;
        plane.stride = std::size_t(component.width_in_blocks) * DCTSIZE;
        plane.ring.resize(plane.stride * std::size_t(plane.ringRows));
        plane.rows.resize(std::size_t(plane.ringRows));
        for (int r = 0; r < plane.ringRows; ++r)
            plane.rows[std::size_t(r)] = plane.ring.data() + std::size_t(r) * plane.stride;
        plane.nearest.resize(std::size_t(sampledWidth));
        plane.next.resize(std::size_t(sampledWidth));
        plane.bias.resize(std::size_t(sampledWidth));
        plane.values.resize(std::size_t(sampledWidth));
        const bool h2v2 = plane.upsampling == Upsampling::H2V2Fancy;
        const bool halves = h2v2 || plane.upsampling == Upsampling::H2V1Fancy;
        for (int x = 0; x < sampledWidth; ++x) {
            const int source = columns[std::size_t(x)];
            const auto at = std::size_t(x);
            if (halves) {
                const int nearest = source / 2;
                const bool right = source % 2 == 1;
                plane.nearest[at] = nearest;
                plane.next[at] =
                    right ? std::min(nearest + 1, plane.width - 1) : std::max(nearest - 1, 0);
                plane.bias[at] = h2v2 ? (right ? 7 : 8) : (right ? 2 : 1);
            } else {
                plane.nearest[at] = source / plane.hExpand;
                plane.next[at] = plane.nearest[at];
                plane.bias[at] = 0;
            }
        }
        // The blocks SamplePlane and SampleYcc420 read anything of.
        BlockNeeds &needs = plane.needs;
        needs.ring = plane.ring.data();
        needs.stride = plane.stride;
        needs.columns.assign(std::size_t(component.width_in_blocks) + 1, 0);
        const auto markColumn = [&needs](int column) {
            needs.columns[std::size_t(column / DCTSIZE)] = 1;
        };
        for (int x = 0; x < sampledWidth; ++x) {
            markColumn(plane.nearest[std::size_t(x)]);
            markColumn(plane.next[std::size_t(x)]);
        }
        const int ringedRows =
            (plane.height + plane.rowsPerIMCU - 1) / plane.rowsPerIMCU * plane.rowsPerIMCU +
            plane.rowsPerIMCU;
        needs.rows.assign(std::size_t(ringedRows / DCTSIZE), 0);
        const auto markRow = [&needs](int row) {
            needs.rows[std::size_t(row / DCTSIZE)] = 1;
        };
        const bool context =
            plane.upsampling == Upsampling::H1V2Fancy || plane.upsampling == Upsampling::H2V2Fancy;
        for (int y = 0; y < sampledHeight; ++y) {
            const auto source = int((2 * std::int64_t(y) + 1) * std::int64_t(info.output_height) /
                                    (2 * std::int64_t(sampledHeight)));
            const int nearRow = source / plane.vExpand;
            markRow(nearRow);
            if (context)
                markRow(source % 2 == 1 ? std::min(nearRow + 1, plane.height - 1)
                                        : std::max(nearRow - 1, 0));
        }
        const auto unread = [](const std::vector<unsigned char> &marks, JDIMENSION count) {
            return std::find(marks.begin(), marks.begin() + std::ptrdiff_t(count), 0) !=
                   marks.begin() + std::ptrdiff_t(count);
        };
        needs.skips = unread(needs.rows, component.height_in_blocks) ||
                      unread(needs.columns, component.width_in_blocks);
    }
    info.raw_data_out = TRUE;
    return true;
}

// A decoder made anew for every file: libjpeg keeps a file's quantisation and Huffman tables
// for the next one, which would let a file without tables borrow those of the file before it.
void PictureSampler::Decoder::create()
{
    info = jpeg_decompress_struct{};
    useDecoderErrors(info, errors);
    jpeg_decompress_struct *state = &info;
    const int code = runJpegGuarded(
        errors, [state] { jpeg_create_decompress(state); }, JERR_BAD_STATE);
    if (code != 0)
        throw jpegError(code);
    progress = jpeg_progress_mgr{};
    limitDecoder(info, progress);
    source.pub.init_source = initFileSource;
    source.pub.fill_input_buffer = fillFileSource;
    source.pub.skip_input_data = skipFileSource;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = termFileSource;
    source.buffer = input.data();
    source.capacity = input.size();
    info.src = &source.pub;
    created = true;
}

void PictureSampler::Decoder::destroy()
{
    if (created)
        jpeg_destroy_decompress(&info);
    created = false;
}

PictureSampler::PictureSampler(DecoderMemory &memory)
    : m_decoder(std::make_unique<Decoder>()), m_memory(&memory)
{}

PictureSampler::~PictureSampler()
{
    m_decoder->destroy();
}

bool PictureSampler::sampleInto(const std::string &fileName, const Placement &place, QImage &target,
                                std::optional<FileStamp> *stamp)
{
    checkExtension(fileName);
    const signlib::RegularFile file(fileName);
    if (!file.isOpen())
        throw CannotOpen(fileName);
    if (stamp != nullptr)
        *stamp = file.stamp();
    if (file.status().st_size == 0)
        return false;

    Decoder &decoder = *m_decoder;
    decoder.destroy();
    decoder.create();
    jpeg_decompress_struct *info = &decoder.info;
    // Held until libjpeg has freed the picture's memory below.
    DecoderMemory::Reservation memory(*m_memory);
    // Decoding ends after the last row sampled; libjpeg's picture memory goes at once.
    const auto stop = [](jpeg_decompress_struct *state) {
        jpeg_abort_decompress(state);
    };
    const std::unique_ptr<jpeg_decompress_struct, decltype(stop)> stopOnExit(info, stop);

    decoder.source.descriptor = file.descriptor();
    decoder.source.pub.next_input_byte = nullptr;
    decoder.source.pub.bytes_in_buffer = 0;
    int code = runJpegGuarded(
        decoder.errors, [info] { jpeg_read_header(info, TRUE); }, JERR_BAD_STATE);
    if (code == 0 && (info->image_width == 0 || info->image_height == 0))
        code = JERR_EMPTY_IMAGE;
    if (code != 0)
        throw jpegError(code);

    const QSize pictureSize(int(info->image_width), int(info->image_height));
    // Arithmetic-coded rows cannot be skipped without decoding them, and a few hundred bytes may
    // claim billions of pixels; such pictures are refused where the full-size decode refuses them.
    if (info->arith_code && static_cast<long long>(pictureSize.width()) * pictureSize.height() >
                                Picture::MaxDecodedPixels)
        throw jpegError(JERR_IMAGE_TOO_BIG);
    const QRect rect = place(pictureSize);
    const bool fits = rect.isEmpty() || target.rect().contains(rect);
    if (target.format() != QImage::Format_RGB32 || !fits)
        throw std::invalid_argument("sampling outside the target");

    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    // libjpeg has no CMYK to RGB conversion; it hands out CMYK and we convert.
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const int sampledWidth = rect.isEmpty() ? 0 : rect.width();
    const int sampledHeight = rect.isEmpty() ? 0 : rect.height();
    decoder.row.resize(std::size_t(pictureSize.width()) * (cmyk ? 4 : 3));
    decoder.columns.resize(std::size_t(sampledWidth));
    for (int x = 0; x < sampledWidth; ++x)
        decoder.columns[std::size_t(x)] =
            int((2 * std::int64_t(x) + 1) * pictureSize.width() / (2 * std::int64_t(sampledWidth)));
    // The components' sizes; a layout libjpeg refuses may fail here already.
    code = runJpegGuarded(
        decoder.errors, [info] { jpeg_calc_output_dimensions(info); }, JERR_BAD_STATE);
    if (code != 0)
        throw jpegError(code);
    const std::int64_t need = memoryNeed(info);
    if (!memory.take(need))
        throw jpegError(JERR_OUT_OF_MEMORY);
    // libjpeg itself keeps to the share: what it holds for the whole picture, the coefficients
    // of a progressive file above all, must fit in it.
    info->mem->max_memory_to_use = long(need);
    const bool raw = decoder.planRaw(sampledWidth, sampledHeight);

    SampleJob job{};
    job.info = info;
    job.flat = &decoder.flat;
    job.planes = raw ? decoder.planes.data() : nullptr;
    job.colours = &decoder.colours;
    job.row = decoder.row.data();
    job.columns = decoder.columns.data();
    job.sampledWidth = sampledWidth;
    job.sampledHeight = sampledHeight;
    job.targetStride = target.bytesPerLine();
    job.firstTargetRow = sampledHeight > 0
                             ? target.scanLine(rect.top()) + std::size_t(rect.left()) * sizeof(QRgb)
                             : nullptr;
    job.cmyk = cmyk;
    job.cmykInverted = info->saw_Adobe_marker;
    // Decoding starts even when no row is sampled, so that undecodable data fail the same way.
    code = runJpegGuarded(
        decoder.errors, [&job] { sampleRows(job); }, JERR_BAD_STATE);
    if (code != 0)
        throw jpegError(code);
    return true;
}

} // namespace platform
