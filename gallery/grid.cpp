#include "gallery/grid.h"

#include "gallery/thumbnail.h"

#include <Qt>

#include <algorithm>

namespace gallery {

GalleryGrid computeGrid(int count, int clientWidth)
{
    GalleryGrid grid;
    if (count <= 0)
        return grid;
    grid.columns = std::max(1, std::min(count, (clientWidth - TileMargin) / TilePitch));
    grid.rows = count / grid.columns + (count % grid.columns > 0 ? 1 : 0);
    grid.clientWidth = grid.columns * TilePitch + TileMargin;
    return grid;
}

QPoint tilePosition(int index, int columns)
{
    return {TileMargin + (index % columns) * TilePitch, TileMargin + (index / columns) * TilePitch};
}

int galleryScrollRange(const GalleryGrid &grid)
{
    return grid.rows * TilePitch + TileMargin;
}

std::optional<int> keyScrollPosition(int qtKey, int position, int range)
{
    switch (qtKey) {
    case Qt::Key_Up:
        return position - LineStep;
    case Qt::Key_Down:
        return position + LineStep;
    case Qt::Key_PageUp:
        return position - PageStep;
    case Qt::Key_PageDown:
        return position + PageStep;
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return range;
    default:
        return std::nullopt;
    }
}

} // namespace gallery
