#pragma once

#include <QImage>
#include <QRgb>

#include <string>

namespace picture {
class PictureSampler;
}

namespace bench {

inline constexpr QRgb FrameColor = qRgb(160, 160, 160);

// The tile as the gallery makes it.
QImage ProjectTile(const std::string &path, picture::PictureSampler &sampler);

// The reference: the whole picture decoded at full size, then nearest-neighbour sampling,
// centred on white in the frame. The same pixels as ProjectTile.
QImage FullDecodeTile(const std::string &path);

// libjpeg's DCT-scaled decode at the smallest M/8 whose output covers the sampled size, then
// nearest neighbour from that: not the same pixels, but about the least any decode costs.
QImage ScaledDecodeTile(const std::string &path);

} // namespace bench
