#pragma once

#include "gallery/thumbnail.h"
#include "support/tempdir.h"

#include <QImage>
#include <QRgb>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

// What the tests of the tile cache and the tile store share: pictures, the tiles decoding gives,
// and the ways a picture file changes between two builds.
namespace tilefixtures {

inline constexpr int Tile = gallery::TileSize;
inline constexpr QRgb FrameColor = qRgb(160, 90, 60);

QRgb Stripes(int x, int y);
QRgb Rings(int x, int y);

// The tile decoding the file afresh gives, the failure tile included.
QImage FreshTile(const std::string &path, qreal ratio = 1.0);

// Each tile equals the fresh tile of its file, pixel ratio included.
testing::AssertionResult SameTiles(const std::vector<QImage> &actual,
                                   const std::vector<std::string> &files, qreal ratio = 1.0);

void SetModified(const std::string &path, const timespec &modified);
timespec Modified(const std::string &path);

// Writes the two pictures the change tests build: the subject, a 300 x 200 picture of Stripes,
// and its neighbour; returns their paths in that order.
std::vector<std::string> WriteSubjectAndNeighbour(const testsupport::TempDir &dir);

// A change made to the subject between two builds.
using Change = std::function<void(const testsupport::TempDir &, const std::string &subject)>;

void Unchanged(const testsupport::TempDir &, const std::string &subject);
void NewPicture(const testsupport::TempDir &, const std::string &subject);
void TouchedOnly(const testsupport::TempDir &, const std::string &subject);
// Only the change time tells this one apart.
void SameSizeAndModifiedTimeNewBytes(const testsupport::TempDir &, const std::string &subject);
// Only the inode and the change time tell this one apart.
void ReplacedBySameBytesAndTimes(const testsupport::TempDir &dir, const std::string &subject);
void ReplacedByText(const testsupport::TempDir &, const std::string &subject);
void Removed(const testsupport::TempDir &, const std::string &subject);

} // namespace tilefixtures
