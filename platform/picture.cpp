#include "platform/picture.h"

#include "signlib/platformerror.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <jerror.h>
// For the inverse DCT's per-block entry point (struct jpeg_inverse_dct).
#include <jpegint.h>

namespace platform {

namespace {

// libjpeg's own allocations (coefficient buffers of progressive files above all) stop here, so a
// small file with a huge header cannot claim gigabytes. The tile decoders share one such budget
// instead (DecoderMemory).
constexpr long MaxJpegMemory = 512L * 1024 * 1024;

// Encoders write up to about twenty scans. Every scan is decoded over the whole picture, so a
// small file that repeats one scan thousands of times would keep the decoder busy for minutes.
constexpr int MaxScans = 64;

// A picture file is read whole for the quiz. A JPEG at the decode's pixel limit, at the highest
// quality, stays below this size.
constexpr off_t MaxPictureFileBytes = 256L * 1024 * 1024;

signlib::PlatformError JpegError(int code)
{
    return signlib::PlatformError("JPEG-Fehler #" + std::to_string(code));
}

struct JpegErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrorManager *>(cinfo->err)->jump, 1);
}

// libjpeg's progress monitor sees every scan as it is read.
void StopAfterMaxScans(j_common_ptr info)
{
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxScans)
        ERREXIT(info, JERR_BAD_PROGRESSION);
}

// Warnings (corrupt or missing data) are ignored: libjpeg fills what is missing with grey and
// the picture is shown as far as it goes.
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// Runs one libjpeg call sequence. setjmp's frame and everything step calls into hold only
// trivially destructible objects, so the longjmp out of libjpeg skips no destructor; the
// C++ exception is thrown only after the jump has returned here. Returns libjpeg's message code,
// or 0 on success.
template<typename Step> int RunGuarded(JpegErrorManager &errors, const Step &step) noexcept
{
    if (setjmp(errors.jump) != 0)
        return errors.pub.msg_code != 0 ? errors.pub.msg_code : JERR_BAD_STATE;
    step();
    return 0;
}

// Adobe applications write CMYK inverted (0 = full ink), and so do most others; a file
// without the Adobe marker is taken as plain CMYK.
inline void CmykToRgb(const unsigned char *cmyk, bool inverted, unsigned char *rgb)
{
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int c = 0; c < 3; ++c) {
        const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
        rgb[c] = static_cast<unsigned char>((ink * k + 127) / 255);
    }
}

// One decompression of an in-memory JPEG file: reads the header on construction, then delivers
// the picture row by row in 24-bit RGB. Every libjpeg error becomes "JPEG-Fehler #<code>".
class JpegReader
{
public:
    JpegReader(const unsigned char *data, std::size_t size)
    {
        m_info.err = jpeg_std_error(&m_errors.pub);
        m_errors.pub.error_exit = JumpOnError;
        m_errors.pub.emit_message = IgnoreMessage;
        m_errors.pub.output_message = IgnoreOutput;

        m_progress.progress_monitor = StopAfterMaxScans;
        jpeg_decompress_struct *info = &m_info;
        jpeg_progress_mgr *progress = &m_progress;
        const unsigned long length = static_cast<unsigned long>(size);
        const int code = RunGuarded(m_errors, [info, progress, data, length] {
            jpeg_create_decompress(info);
            info->mem->max_memory_to_use = MaxJpegMemory;
            info->progress = progress;
            jpeg_mem_src(info, data, length);
            jpeg_read_header(info, TRUE);
        });
        if (code != 0) {
            // No destructor runs for an object whose constructor throws.
            jpeg_destroy_decompress(&m_info);
            throw JpegError(code);
        }
    }

    ~JpegReader() { jpeg_destroy_decompress(&m_info); }

    JpegReader(const JpegReader &) = delete;
    JpegReader &operator=(const JpegReader &) = delete;

    int Width() const { return static_cast<int>(m_info.image_width); }
    int Height() const { return static_cast<int>(m_info.image_height); }
    int NextRow() const { return static_cast<int>(m_info.output_scanline); }

    // Starts decoding at full size with libjpeg's default quality settings, which define the
    // exact pixels.
    void Start()
    {
        m_cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
        // libjpeg has no CMYK to RGB conversion; it hands out CMYK and we convert.
        m_info.out_color_space = m_cmyk ? JCS_CMYK : JCS_RGB;
        jpeg_decompress_struct *info = &m_info;
        Check(RunGuarded(m_errors, [info] { jpeg_start_decompress(info); }));
        if (m_cmyk)
            m_cmykRow = std::make_unique<unsigned char[]>(std::size_t(m_info.output_width) * 4);
    }

    // Reads the next row into rgb, 3 bytes for each of Width() pixels.
    void ReadRow(unsigned char *rgb)
    {
        jpeg_decompress_struct *info = &m_info;
        JSAMPROW row = m_cmyk ? m_cmykRow.get() : rgb;
        Check(RunGuarded(m_errors, [info, row] {
            JSAMPROW rows[1] = {row};
            // A memory source never suspends, so one call gives one row.
            if (jpeg_read_scanlines(info, rows, 1) != 1)
                ERREXIT(info, JERR_BAD_STATE);
        }));
        if (m_cmyk)
            ConvertCmykRow(m_cmykRow.get(), rgb, m_info.output_width);
    }

private:
    void Check(int code) const
    {
        if (code != 0)
            throw JpegError(code);
    }

    void ConvertCmykRow(const unsigned char *cmyk, unsigned char *rgb, JDIMENSION width) const
    {
        const bool inverted = m_info.saw_Adobe_marker;
        for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3)
            CmykToRgb(cmyk, inverted, rgb);
    }

    jpeg_decompress_struct m_info{};
    JpegErrorManager m_errors{};
    jpeg_progress_mgr m_progress{};
    bool m_cmyk = false;
    std::unique_ptr<unsigned char[]> m_cmykRow;
};

// The extension after the last dot of the file name (not of a folder), lower-cased in A to Z
// only, without the dot.
std::string LowerExtension(const std::string &fileName)
{
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        return {};
    std::string extension = fileName.substr(dot + 1);
    for (char &c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

signlib::PlatformError CannotOpen(const std::string &fileName)
{
    return signlib::PlatformError("Datei " + fileName + " kann nicht geöffnet werden");
}

void CheckExtension(const std::string &fileName)
{
    const std::string extension = LowerExtension(fileName);
    if (extension != "jpg" && extension != "jpeg")
        throw signlib::PlatformError("Unbekannte Bilddateierweiterung (." + extension + ")");
}

class FileHandle
{
public:
    explicit FileHandle(int descriptor) : m_descriptor(descriptor) {}
    FileHandle(FileHandle &&other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    ~FileHandle()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    FileHandle &operator=(FileHandle &&) = delete;

    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Opens a file for reading a picture. Only regular files qualify: a folder, a pipe or a device
// would fail, block or never end. Not blocking on open keeps a pipe from waiting for a writer.
FileHandle OpenRegularFile(const std::string &fileName, struct stat &status)
{
    FileHandle file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.descriptor() < 0 || ::fstat(file.descriptor(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        throw CannotOpen(fileName);
    return file;
}

signlib::PlatformError TooLarge(const std::string &fileName)
{
    return signlib::PlatformError("Datei " + fileName +
                                  " ist zu groß: ein Bild darf höchstens 256 MB groß sein");
}

std::vector<unsigned char> ReadWholeFile(const std::string &fileName)
{
    struct stat status = {};
    const FileHandle file = OpenRegularFile(fileName, status);
    if (status.st_size > MaxPictureFileBytes)
        throw TooLarge(fileName);
    std::vector<unsigned char> data;
    unsigned char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.descriptor(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw CannotOpen(fileName);
        if (count == 0)
            return data;
        data.insert(data.end(), buffer, buffer + count);
        // The size it claimed is not trusted: the file may grow while it is read.
        if (data.size() > std::size_t(MaxPictureFileBytes))
            throw TooLarge(fileName);
    }
}

FileStamp StampFrom(const struct stat &status)
{
    FileStamp stamp;
    stamp.device = std::uint64_t(status.st_dev);
    stamp.inode = std::uint64_t(status.st_ino);
    stamp.size = std::int64_t(status.st_size);
    stamp.modifiedNs = std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    stamp.changedNs = std::int64_t(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
    return stamp;
}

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

void InitFileSource(j_decompress_ptr info)
{
    reinterpret_cast<FileSource *>(info->src)->startOfFile = true;
}

boolean FillFileSource(j_decompress_ptr info)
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

void SkipFileSource(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr *source = info->src;
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        FillFileSource(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= std::size_t(count);
}

void TermFileSource(j_decompress_ptr) {}

// Which blocks of a component the sampling reads anything of, where the components are read
// raw: a picture several times the tile's size leaves whole block rows and columns unread.
struct BlockNeeds
{
    const JSAMPLE *ring = nullptr;
    std::size_t stride = 0;
    // The plane row in ring row 0 while the current iMCU row is read.
    int ringBase = 0;
    // Per block row and per block column of the plane: read or not.
    std::vector<unsigned char> rows;
    std::vector<unsigned char> columns;
    // Some block is not read at all; else there is nothing to skip.
    bool skips = false;
};

// Blocks without AC terms, most of a sign, come out of the integer IDCT as one value repeated.
// libjpeg computes it for each block anew; here libjpeg's own IDCT computes it once per
// component and DC value, and the block is filled with it. Where the components are read raw,
// a block of which the sampling reads nothing is not computed at all. Every other block goes to
// libjpeg's IDCT as before, so the pixels read stay exactly libjpeg's.
struct FlatBlocks
{
    static constexpr int DcValues = 4096;
    static constexpr std::uint32_t UseLibjpeg = 0x100;

    std::array<inverse_DCT_method_ptr, MAX_COMPONENTS> libjpegIdct{};
    // Set while components are read raw.
    std::array<const BlockNeeds *, MAX_COMPONENTS> needs{};
    // Per component and DC value: generation << 9 | UseLibjpeg or the value.
    std::vector<std::uint32_t> values =
        std::vector<std::uint32_t>(std::size_t(MAX_COMPONENTS) * DcValues);
    std::uint32_t generation = 0;
};

std::uint64_t Word(const JCOEF *block, int index)
{
    std::uint64_t word = 0;
    std::memcpy(&word, block + 4 * index, sizeof word);
    return word;
}

bool HasNoAcTerms(const JCOEF *block)
{
    // The entropy decoder has just stored the DC term on its own; reading it back inside a
    // wider word would stall, so the terms next to it are read one by one. The rest is read in
    // independent words, so that the loads do not wait for each other.
    const std::uint64_t first = std::uint16_t(block[1]) | std::uint16_t(block[2]) |
                                std::uint16_t(block[3]) | Word(block, 1) | Word(block, 2) |
                                Word(block, 3);
    const std::uint64_t second = Word(block, 4) | Word(block, 5) | Word(block, 6) | Word(block, 7);
    const std::uint64_t third = Word(block, 8) | Word(block, 9) | Word(block, 10) | Word(block, 11);
    const std::uint64_t fourth =
        Word(block, 12) | Word(block, 13) | Word(block, 14) | Word(block, 15);
    return (first | second | third | fourth) == 0;
}

// Kept out of line: it runs once per DC value, the block filling for every block.
[[gnu::noinline]] std::uint32_t FlatValue(j_decompress_ptr info, jpeg_component_info *component,
                                          int dc, inverse_DCT_method_ptr libjpegIdct)
{
    alignas(32) JCOEF block[DCTSIZE2] = {};
    block[0] = JCOEF(dc);
    alignas(32) JSAMPLE pixels[DCTSIZE][DCTSIZE] = {};
    JSAMPROW rows[DCTSIZE];
    for (int row = 0; row < DCTSIZE; ++row)
        rows[row] = pixels[row];
    libjpegIdct(info, component, block, rows, 0);
    const JSAMPLE first = pixels[0][0];
    for (int row = 0; row < DCTSIZE; ++row) {
        for (int column = 0; column < DCTSIZE; ++column) {
            if (pixels[row][column] != first)
                return FlatBlocks::UseLibjpeg;
        }
    }
    return first;
}

void FlatBlockIdct(j_decompress_ptr info, jpeg_component_info *component, JCOEFPTR block,
                   JSAMPARRAY output, JDIMENSION column)
{
    auto *flat = static_cast<FlatBlocks *>(info->client_data);
    const int index = component->component_index;
    // A block of which the sampling reads nothing is not computed.
    if (const BlockNeeds *needs = flat->needs[std::size_t(index)]) {
        const auto ringRow = std::size_t(output[0] - needs->ring) / needs->stride;
        if (!needs->rows[(std::size_t(needs->ringBase) + ringRow) / DCTSIZE] ||
            !needs->columns[column / DCTSIZE])
            return;
    }
    const int dc = block[0];
    if (dc >= -FlatBlocks::DcValues / 2 && dc < FlatBlocks::DcValues / 2 && HasNoAcTerms(block)) {
        std::uint32_t &known =
            flat->values[std::size_t(index * FlatBlocks::DcValues + dc + FlatBlocks::DcValues / 2)];
        if (known >> 9 != flat->generation)
            known = flat->generation << 9 |
                    FlatValue(info, component, dc, flat->libjpegIdct[std::size_t(index)]);
        if ((known & FlatBlocks::UseLibjpeg) == 0) {
            const std::uint64_t fill = 0x0101010101010101ull * (known & 0xFF);
            for (int row = 0; row < DCTSIZE; ++row)
                std::memcpy(output[row] + column, &fill, sizeof fill);
            return;
        }
    }
    flat->libjpegIdct[std::size_t(index)](info, component, block, output, column);
}

// After jpeg_start_decompress, which chooses the IDCT of each component.
void InstallFlatBlocks(j_decompress_ptr info, FlatBlocks *flat)
{
    if (info->dct_method != JDCT_ISLOW || info->data_precision != 8)
        return;
    if (++flat->generation >= 1u << 23) {
        flat->generation = 1;
        std::fill(flat->values.begin(), flat->values.end(), 0);
    }
    info->client_data = flat;
    for (int c = 0; c < info->num_components; ++c) {
        flat->libjpegIdct[std::size_t(c)] = info->idct->inverse_DCT[c];
        info->idct->inverse_DCT[c] = FlatBlockIdct;
    }
}

// How libjpeg (jdsample.c) enlarges a component to the picture's size, at full scale.
enum class Upsampling { Full, Box, H2V1Fancy, H1V2Fancy, H2V2Fancy, Unsupported };

Upsampling UpsamplingOf(const jpeg_decompress_struct &info, const jpeg_component_info &component)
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

    ColourTables()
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

    QRgb Rgb(int luma, int cb, int cr) const
    {
        const unsigned char *clamp = limit.data() + 256;
        return qRgb(clamp[luma + crToRed[std::size_t(cr)]],
                    clamp[luma + ((cbToGreen[std::size_t(cb)] + crToGreen[std::size_t(cr)]) >> 16)],
                    clamp[luma + cbToBlue[std::size_t(cb)]]);
    }
};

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

JDIMENSION NextRow(const SampleJob &job)
{
    return job.info->output_scanline;
}

void ReadOneRow(const SampleJob &job)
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
void AdvanceTo(const SampleJob &job, JDIMENSION wanted)
{
    const auto group = JDIMENSION(job.info->max_v_samp_factor);
    while (NextRow(job) < wanted) {
        if (NextRow(job) % group != 0) {
            ReadOneRow(job);
        } else if (jpeg_skip_scanlines(job.info, wanted - NextRow(job)) == 0) {
            ERREXIT(job.info, JERR_BAD_STATE);
        }
    }
}

JDIMENSION SourceRow(const SampleJob &job, int y)
{
    return JDIMENSION((2 * std::int64_t(y) + 1) * std::int64_t(job.info->output_height) /
                      (2 * std::int64_t(job.sampledHeight)));
}

QRgb *TargetRow(const SampleJob &job, int y)
{
    return reinterpret_cast<QRgb *>(job.firstTargetRow + y * job.targetStride);
}

// Calls sampleRow(source, target) for the sampled rows in order, source being the picture row
// each samples; a row that samples the same picture row as the one above it, as enlarged
// pictures do, is copied instead.
template<typename SampleRow>
void ForEachSampledRow(const SampleJob &job, const SampleRow &sampleRow)
{
    const QRgb *previous = nullptr;
    JDIMENSION previousSource = 0;
    for (int y = 0; y < job.sampledHeight; ++y) {
        const JDIMENSION source = SourceRow(job, y);
        QRgb *target = TargetRow(job, y);
        if (previous != nullptr && source == previousSource)
            std::memcpy(target, previous, std::size_t(job.sampledWidth) * sizeof(QRgb));
        else
            sampleRow(source, target);
        previous = target;
        previousSource = source;
    }
}

// Reads the rows through libjpeg's scanline interface, skipping the rows nobody samples.
void SampleScanlines(const SampleJob &job)
{
    ForEachSampledRow(job, [&job](JDIMENSION source, QRgb *target) {
        AdvanceTo(job, source);
        ReadOneRow(job);
        if (job.cmyk) {
            for (int x = 0; x < job.sampledWidth; ++x) {
                unsigned char rgb[3];
                CmykToRgb(job.row + 4 * job.columns[x], job.cmykInverted, rgb);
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

// The sampled columns of one component on picture row `source`, enlarged exactly as libjpeg's
// upsampler does it (jdsample.c: the fancy ones mix the nearest sample 3:1 with the next
// nearest, the edges repeating the outermost samples).
void SamplePlane(Plane &plane, int source, int sampledWidth)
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

// The most common layout, 4:2:0 with fancy upsampling, in one pass: both chroma components
// share their sample positions.
void SampleYcc420(const SampleJob &job, int source, QRgb *target)
{
    const Plane &luma = job.planes[0];
    const Plane &blue = job.planes[1];
    const Plane &red = job.planes[2];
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
    for (int x = 0; x < job.sampledWidth; ++x) {
        const int n = nearest[x];
        const int m = next[x];
        const int cb = (3 * (3 * cb0[n] + cb1[n]) + 3 * cb0[m] + cb1[m] + bias[x]) >> 4;
        const int cr = (3 * (3 * cr0[n] + cr1[n]) + 3 * cr0[m] + cr1[m] + bias[x]) >> 4;
        target[x] = job.colours->Rgb(y[lumaColumn[x]], cb, cr);
    }
}

// Reads the components raw, one iMCU row at a time, and enlarges and converts only the sampled
// pixels: for pictures whose every iMCU row holds a sampled row, most of libjpeg's work after
// the IDCT would be thrown away.
void SampleRaw(const SampleJob &job)
{
    jpeg_decompress_struct *info = job.info;
    const int count = info->num_components;
    const bool ycc420 = count == 3 && info->jpeg_color_space == JCS_YCbCr &&
                        job.planes[0].upsampling == Upsampling::Full &&
                        job.planes[1].upsampling == Upsampling::H2V2Fancy &&
                        job.planes[2].upsampling == Upsampling::H2V2Fancy;
    int iMcuRowsRead = 0;
    JSAMPARRAY planeRows[MAX_COMPONENTS] = {};
    ForEachSampledRow(job, [&](JDIMENSION source, QRgb *target) {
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
            SampleYcc420(job, int(source), target);
            return;
        }
        for (int c = 0; c < count; ++c)
            SamplePlane(job.planes[c], int(source), job.sampledWidth);
        const JSAMPLE *first = job.planes[0].values.data();
        if (count == 1) {
            for (int x = 0; x < job.sampledWidth; ++x)
                target[x] = qRgb(first[x], first[x], first[x]);
        } else {
            const JSAMPLE *cb = job.planes[1].values.data();
            const JSAMPLE *cr = job.planes[2].values.data();
            for (int x = 0; x < job.sampledWidth; ++x)
                target[x] = job.colours->Rgb(first[x], cb[x], cr[x]);
        }
    });
}

void SampleRows(const SampleJob &job)
{
    jpeg_start_decompress(job.info);
    InstallFlatBlocks(job.info, job.flat);
    for (int c = 0; c < MAX_COMPONENTS; ++c) {
        const bool skips =
            job.planes != nullptr && c < job.info->num_components && job.planes[c].needs.skips;
        job.flat->needs[std::size_t(c)] = skips ? &job.planes[c].needs : nullptr;
    }
    if (job.planes != nullptr)
        SampleRaw(job);
    else
        SampleScanlines(job);
}

// The most that sampling a picture for a tile can hold, libjpeg's memory and ours: for a file
// of several scans, the coefficients of every block, which libjpeg keeps until the last scan;
// besides, rows of samples in proportion to the width. Needs the output dimensions computed.
std::int64_t MemoryNeed(j_decompress_ptr info)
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

void Picture::LoadFromFile(const std::string &fileName)
{
    CheckExtension(fileName);
    std::vector<unsigned char> data = ReadWholeFile(fileName);
    int width = 0;
    int height = 0;
    // An empty file holds no picture but is no error either.
    if (!data.empty()) {
        const JpegReader reader(data.data(), data.size());
        width = reader.Width();
        height = reader.Height();
    }
    m_data = std::move(data);
    m_width = width;
    m_height = height;
}

QImage Picture::Decode() const
{
    if (IsEmpty())
        return {};
    JpegReader reader(m_data.data(), m_data.size());
    if (static_cast<long long>(reader.Width()) * reader.Height() > MaxDecodedPixels)
        throw JpegError(JERR_IMAGE_TOO_BIG);
    reader.Start();
    QImage image(reader.Width(), reader.Height(), QImage::Format_RGB888);
    if (image.isNull())
        throw JpegError(JERR_OUT_OF_MEMORY);
    while (reader.NextRow() < reader.Height())
        reader.ReadRow(image.scanLine(reader.NextRow()));
    return image;
}

std::optional<FileStamp> StampOfFile(const std::string &fileName)
{
    struct stat status = {};
    if (::stat(fileName.c_str(), &status) != 0)
        return std::nullopt;
    return StampFrom(status);
}

struct PictureSampler::Decoder
{
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    jpeg_progress_mgr progress{};
    FileSource source{};
    std::vector<JOCTET> input = std::vector<JOCTET>(64 * 1024);
    std::vector<unsigned char> row;
    std::vector<int> columns;
    FlatBlocks flat;
    std::array<Plane, 3> planes;
    ColourTables colours;
    bool created = false;

    void Create();
    void Destroy();
    bool PlanRaw(int sampledWidth, int sampledHeight);
};

// Reading raw components pays where every iMCU row holds a sampled row; where whole iMCU rows
// go unsampled, skipping them saves their IDCT. Needs the output dimensions computed.
bool PictureSampler::Decoder::PlanRaw(int sampledWidth, int sampledHeight)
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
        plane.upsampling = UpsamplingOf(info, component);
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
void PictureSampler::Decoder::Create()
{
    info = jpeg_decompress_struct{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpOnError;
    errors.pub.emit_message = IgnoreMessage;
    errors.pub.output_message = IgnoreOutput;
    jpeg_decompress_struct *state = &info;
    const int code = RunGuarded(errors, [state] { jpeg_create_decompress(state); });
    if (code != 0)
        throw JpegError(code);
    info.mem->max_memory_to_use = MaxJpegMemory;
    progress = jpeg_progress_mgr{};
    progress.progress_monitor = StopAfterMaxScans;
    info.progress = &progress;
    source.pub.init_source = InitFileSource;
    source.pub.fill_input_buffer = FillFileSource;
    source.pub.skip_input_data = SkipFileSource;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermFileSource;
    source.buffer = input.data();
    source.capacity = input.size();
    info.src = &source.pub;
    created = true;
}

void PictureSampler::Decoder::Destroy()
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
    m_decoder->Destroy();
}

bool PictureSampler::SampleInto(const std::string &fileName, const Placement &place, QImage &target,
                                std::optional<FileStamp> *stamp)
{
    CheckExtension(fileName);
    struct stat status = {};
    const FileHandle file = OpenRegularFile(fileName, status);
    if (stamp != nullptr)
        *stamp = StampFrom(status);
    if (status.st_size == 0)
        return false;

    Decoder &decoder = *m_decoder;
    decoder.Destroy();
    decoder.Create();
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
    int code = RunGuarded(decoder.errors, [info] { jpeg_read_header(info, TRUE); });
    if (code == 0 && (info->image_width == 0 || info->image_height == 0))
        code = JERR_EMPTY_IMAGE;
    if (code != 0)
        throw JpegError(code);

    const QSize pictureSize(int(info->image_width), int(info->image_height));
    // Arithmetic-coded rows cannot be skipped without decoding them, and a few hundred bytes may
    // claim billions of pixels; such pictures are refused where the full-size decode refuses them.
    if (info->arith_code && static_cast<long long>(pictureSize.width()) * pictureSize.height() >
                                Picture::MaxDecodedPixels)
        throw JpegError(JERR_IMAGE_TOO_BIG);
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
    code = RunGuarded(decoder.errors, [info] { jpeg_calc_output_dimensions(info); });
    if (code != 0)
        throw JpegError(code);
    const std::int64_t need = MemoryNeed(info);
    if (!memory.take(need))
        throw JpegError(JERR_OUT_OF_MEMORY);
    // libjpeg itself keeps to the share: what it holds for the whole picture, the coefficients
    // of a progressive file above all, must fit in it.
    info->mem->max_memory_to_use = long(need);
    const bool raw = decoder.PlanRaw(sampledWidth, sampledHeight);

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
    code = RunGuarded(decoder.errors, [&job] { SampleRows(job); });
    if (code != 0)
        throw JpegError(code);
    return true;
}

} // namespace platform
