#pragma once

#include "picture/picturesampler.h"
#include "signlib/regularfile.h"

#include <QImage>
#include <QRgb>

#include <optional>
#include <string>

namespace gallery {

inline constexpr int TileSize = 124;
inline constexpr int TileMargin = 12;
inline constexpr int TilePitch = TileSize + TileMargin;

// The scaled size of a w x h picture in a square tile: the longer side becomes tileSize, the
// shorter trunc(tileSize * shorter / longer), the quotient and the product rounded as 80-bit
// extended precision rounds them and the quotient stored as a double in between; computed in
// integers, so it does not depend on the compiler (124 x 100 -> 124 x 99).
QSize scaledTileSize(int width, int height, int tileSize);

// What a tile's pixels depend on besides its picture file. With a devicePixelRatio above 1 the
// tile keeps its geometry in logical pixels but has deviceTileSide pixels a side: the picture is
// sampled afresh into its placed rectangle taken to device pixels, and the frame is one logical
// pixel wide.
struct TileLook
{
    int tileSize = TileSize;
    QRgb frameColor = 0;
    qreal devicePixelRatio = 1.0;

    bool operator==(const TileLook &) const = default;
};

// The tile of one picture file: a tileSize x tileSize RGB32 image with the picture scaled to
// fit by nearest neighbour, centred on white, inside a one-pixel not-xor frame in frameColor.
// A null image when the file cannot be loaded or decoded. Reads only the rows the scaling
// uses; safe on any thread with a sampler of that thread's own. The stamp of the file read is
// stored in stamp once the file is open.
QImage pictureTile(const std::string &fileName, const TileLook &look,
                   picture::PictureSampler &sampler,
                   std::optional<signlib::FileStamp> *stamp = nullptr);

// The tile of a file that cannot be shown: the red word "FEHLER" centred on white inside the
// frame. Draws text, so only on the GUI thread.
QImage failureTile(const TileLook &look);

// The tile shown for a picture file whose pictureTile is tile: that tile, or the failure tile
// where it is null. Where failure is given, the failure tile is drawn into it once and shared
// from there by every later call. On the GUI thread.
QImage shownTile(const QImage &tile, const TileLook &look, QImage *failure = nullptr);

// The side in device pixels of a tile of tileSize logical pixels.
int deviceTileSide(int tileSize, qreal devicePixelRatio);

// Draws the tile of one picture file into target, as shownTile shows it.
void DrawThumbnail(const std::string &fileName, int tileSize, QImage &target, QRgb frameColor,
                   picture::PictureSampler &sampler);

} // namespace gallery
