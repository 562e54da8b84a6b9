#pragma once

// A tile as the tile store keeps it: losslessly compressed with zstd, and the way back.

#include "gallery/thumbnail.h"

#include <QByteArray>
#include <QImage>

namespace gallery {

// Empty for a null tile, or when it cannot be packed.
QByteArray packTile(const QImage &tile);

// A null image when the data do not make a tile of that look.
QImage unpackTile(const QByteArray &packed, const TileLook &look);

} // namespace gallery
