#pragma once

#include <QPoint>

#include <optional>

namespace gallery {

struct GalleryGrid
{
    int columns = 0;
    int rows = 0;
    int clientWidth = 0; // the scroll box's client width that leaves 12 pixels on both sides

    bool operator==(const GalleryGrid &) const = default;
};

// The grid for count tiles in a scroll box of the given client width: as many columns of pitch
// 136 as fit after a 12-pixel margin, at least one and at most count.
// 7 tiles at 700 -> 5 columns, 2 rows, client width 692.
GalleryGrid computeGrid(int count, int clientWidth);

// Top-left of tile index in content coordinates.
QPoint tilePosition(int index, int columns);

// The vertical scroll range: the grid's whole height with its bottom margin, so that every
// tile can be scrolled fully into view.
int galleryScrollRange(const GalleryGrid &grid);

// Scroll steps of the gallery, in pixels.
inline constexpr int LineStep = 135;
inline constexpr int PageStep = 270;

// The scroll position a key moves the gallery to (unclamped), or nothing for a key that does
// not scroll: Up/Down by a line, Page Up/Down by a page, Home to 0, End to the range.
std::optional<int> keyScrollPosition(int qtKey, int position, int range);

} // namespace gallery
