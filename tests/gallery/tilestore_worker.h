#pragma once

#include "gallery/tilestore.h"

#include <QRgb>

#include <cstddef>
#include <string>

// What the tile store tests and their worker process agree on.
namespace tilestoreworker {

// The frame colour of a worker's round: a look of the round's own.
inline QRgb RoundFrame(int round)
{
    return qRgb(round % 256, round / 256 % 256, 77);
}

// The name and stamp under which the "write" worker stores the tile of picture i in a round:
// no file of the kind exists, the store does not need one.
inline gallery::TileStore::Request Written(int round, std::size_t picture)
{
    gallery::TileStore::Request request;
    request.path = "/written/round-" + std::to_string(round) + "/" + std::to_string(picture);
    request.stamp.device = 1;
    request.stamp.inode = std::uint64_t(round) * 1000 + picture;
    request.stamp.size = 1;
    return request;
}

} // namespace tilestoreworker
