#pragma once

#include <QImage>
#include <QRgb>

#include <string>

namespace platform {
class Picture;
}

namespace gallery {

inline constexpr int TileSize = 124;
inline constexpr int TileMargin = 12;
inline constexpr int TilePitch = TileSize + TileMargin;

// The scaled size of a w x h picture in a square tile: the longer side becomes tileSize, the
// shorter trunc(tileSize * shorter / longer) computed as the reference platform does, in 80-bit
// extended precision from a quotient stored as a double (124 x 100 -> 124 x 99).
QSize ScaledTileSize(int width, int height, int tileSize);

// Draws the tile of one picture file into target (replaced by a tileSize x tileSize RGB32
// image): the picture scaled to fit by nearest neighbour, centred on white, with a
// one-pixel not-xor frame in frameColor; the red word "FEHLER" centred instead when the file
// cannot be loaded or decoded. scratchPicture and scaledBitmap are shared between calls.
void DrawThumbnail(const std::string &fileName, int tileSize, QImage &target, QRgb frameColor,
                   platform::Picture &scratchPicture, QImage &scaledBitmap);

} // namespace gallery
