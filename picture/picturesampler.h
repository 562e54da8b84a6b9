#pragma once

#include "picture/decodermemory.h"
#include "signlib/regularfile.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace picture {

// Reads a picture file row by row and keeps only the pixels that nearest-neighbour sampling to
// another size picks: the pixels are exactly those of Picture::Decode, but the rows nobody
// samples are skipped and the decode stops after the last row used, so any picture size costs
// memory in proportion to its width only (progressive files excepted, which libjpeg must hold
// whole; its memory cap refuses the huge ones). One sampler per thread; it keeps its decoder
// and buffers from one file to the next. What a picture's decode can hold comes out of memory,
// a budget shared with the other samplers: a picture waits until its share is free.
class PictureSampler
{
public:
    explicit PictureSampler(DecoderMemory &memory = DecoderMemory::shared());
    ~PictureSampler();

    PictureSampler(const PictureSampler &) = delete;
    PictureSampler &operator=(const PictureSampler &) = delete;

    // Given the picture's size, the rectangle of target that the sampled picture fills; its
    // size is the sampled size. An empty rectangle samples nothing.
    using Placement = std::function<QRect(QSize pictureSize)>;

    // Samples fileName into target (QImage::Format_RGB32, left as it is outside the placed
    // rectangle); source pixel ((2 * x + 1) * width) / (2 * sampledWidth) for target column x,
    // the same for rows. A picture with an Exif orientation is placed by its upright size,
    // sampled so as stored and then turned upright. Returns false when the file holds no picture
    // (an empty file). Throws the errors of Picture::LoadFromFile and Picture::Decode; only
    // arithmetic-coded pictures, whose every row must be decoded, can be too large. The stamp of
    // the file read is stored in stamp once the file is open.
    bool sampleInto(const std::string &fileName, const Placement &place, QImage &target,
                    std::optional<signlib::FileStamp> *stamp = nullptr);

private:
    struct Decoder;
    std::unique_ptr<Decoder> m_decoder;
    DecoderMemory *m_memory;
};

} // namespace picture
