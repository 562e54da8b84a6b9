#pragma once

#include "platform/picture.h"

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

// The tile of one picture file: a tileSize x tileSize RGB32 image with the picture scaled to
// fit by nearest neighbour, centred on white, inside a one-pixel not-xor frame in frameColor.
// A null image when the file cannot be loaded or decoded. Reads only the rows the scaling
// uses; safe on any thread with a sampler of that thread's own. The stamp of the file read is
// stored in stamp once the file is open.
// With a devicePixelRatio above 1 the tile keeps its geometry in logical pixels but has
// DeviceTileSide pixels a side: the picture is sampled afresh into its placed rectangle taken
// to device pixels, and the frame is one logical pixel wide.
QImage pictureTile(const std::string &fileName, int tileSize, QRgb frameColor,
                   platform::PictureSampler &sampler,
                   std::optional<platform::FileStamp> *stamp = nullptr,
                   qreal devicePixelRatio = 1.0);

// The tile of a file that cannot be shown: the red word "FEHLER" centred on white inside the
// frame, at the device pixel ratio given. Draws text, so only on the GUI thread.
QImage FailureTile(int tileSize, QRgb frameColor, qreal devicePixelRatio = 1.0);

// The side in device pixels of a tile of tileSize logical pixels.
int deviceTileSide(int tileSize, qreal devicePixelRatio);

// Draws the tile of one picture file into target: PictureTile, or FailureTile when the file
// cannot be loaded or decoded.
void DrawThumbnail(const std::string &fileName, int tileSize, QImage &target, QRgb frameColor,
                   platform::PictureSampler &sampler);

} // namespace gallery
