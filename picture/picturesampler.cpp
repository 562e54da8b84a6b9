#include "picture/picturesampler.h"

#include "picture/filesource.h"
#include "picture/flatblocks.h"
#include "picture/jpegdecoding.h"
#include "picture/orientation.h"
#include "picture/picture.h"
#include "picture/picturefile.h"
#include "picture/rowsampling.h"
#include "picture/upsampling.h"
#include "signlib/regularfile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <jerror.h>

namespace picture {

using namespace internal;

namespace {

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
        // The blocks samplePlane and sampleYcc420 read anything of.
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
    useFileSource(info, source, input.data(), input.size());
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
                                std::optional<signlib::FileStamp> *stamp)
{
    checkExtension(fileName);
    const signlib::RegularFile file(fileName);
    if (!file.isOpen())
        throw cannotOpen(fileName);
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

    readFromFile(decoder.source, file.descriptor());
    int code = runJpegGuarded(
        decoder.errors,
        [info] {
            keepExifData(*info);
            jpeg_read_header(info, TRUE);
        },
        JERR_BAD_STATE);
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
    const int orientation = exifOrientation(*info);
    const QRect rect = place(orientedSize(pictureSize, orientation));
    const bool fits = rect.isEmpty() || target.rect().contains(rect);
    if (target.format() != QImage::Format_RGB32 || !fits)
        throw std::invalid_argument("sampling outside the target");
    // A picture to be turned upright is sampled as stored into a picture of its own first.
    QImage storedSample;
    QImage *sampled = &target;
    QRect sampledRect = rect;
    if (orientation != 1 && !rect.isEmpty()) {
        storedSample = QImage(orientedSize(rect.size(), orientation), QImage::Format_RGB32);
        if (storedSample.isNull())
            throw jpegError(JERR_OUT_OF_MEMORY);
        sampled = &storedSample;
        sampledRect = storedSample.rect();
    }

    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    // libjpeg has no CMYK to RGB conversion; it hands out CMYK and we convert.
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const int sampledWidth = sampledRect.isEmpty() ? 0 : sampledRect.width();
    const int sampledHeight = sampledRect.isEmpty() ? 0 : sampledRect.height();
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
    job.targetStride = sampled->bytesPerLine();
    job.firstTargetRow = sampledHeight > 0 ? sampled->scanLine(sampledRect.top()) +
                                                 std::size_t(sampledRect.left()) * sizeof(QRgb)
                                           : nullptr;
    job.cmyk = cmyk;
    job.cmykInverted = info->saw_Adobe_marker;
    // Decoding starts even when no row is sampled, so that undecodable data fail the same way.
    code = runJpegGuarded(
        decoder.errors, [&job] { sampleRows(job); }, JERR_BAD_STATE);
    if (code != 0)
        throw jpegError(code);
    if (!storedSample.isNull()) {
        const QImage upright = oriented(storedSample, orientation);
        if (upright.isNull())
            throw jpegError(JERR_OUT_OF_MEMORY);
        const auto rowBytes = std::size_t(rect.width()) * sizeof(QRgb);
        for (int y = 0; y < rect.height(); ++y)
            std::memcpy(target.scanLine(rect.top() + y) + std::size_t(rect.left()) * sizeof(QRgb),
                        upright.constScanLine(y), rowBytes);
    }
    return true;
}

} // namespace picture
