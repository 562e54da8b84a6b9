/*
 * Checks the gallery layout. For a tile count and client width, `computeGrid` gives the grid:
 * columns of 136-pixel pitch after a 12-pixel margin, always at least one column when there are
 * tiles. `tilePosition` places tiles row by row, and the scroll range reaches one margin past the
 * last row. `keyScrollPosition` maps keys to new scroll positions.
 */
#include "gallery/grid.h"

#include <Qt>

#include <gtest/gtest.h>

#include <vector>

// One layout case. The third value of `expected` equals 12 plus 136 per column, for example 692
// for 5 columns.
struct GridCase
{
    int count;
    int clientWidth;
    gallery::GalleryGrid expected;
    // The expected scroll range, that is, rows × 136 + 12.
    int range;
    // The top-left corners of the tiles in order; none listed for the longer rows.
    std::vector<QPoint> positions = {};
};

class GridShape : public ::testing::TestWithParam<GridCase>
{};

TEST_P(GridShape, FitsColumnsOfPitch136AfterA12PixelMargin)
{
    const GridCase &c = GetParam();
    const gallery::GalleryGrid grid = gallery::computeGrid(c.count, c.clientWidth);
    EXPECT_EQ(grid, c.expected);
    EXPECT_EQ(gallery::galleryScrollRange(grid), c.range);
    // Tile i sits at (12 + (i % columns) × 136, 12 + (i / columns) × 136). For example, tile 6 of
    // 5 columns is at (148,148).
    for (std::size_t i = 0; i < c.positions.size(); ++i)
        EXPECT_EQ(gallery::tilePosition(int(i), grid.columns), c.positions[i]) << i;
}

// For 7 tiles at width 700, (700 − 12) / 136 gives 5 columns and 2 rows. Three tiles take only 3
// columns. Width 713 still fits 5, and 45 tiles make 9 rows. Widths of 147, 100 or 0 still give
// one column, and no tiles give a range of 12.
INSTANTIATE_TEST_SUITE_P(
    , GridShape,
    ::testing::Values(
        GridCase{7,
                 700,
                 {5, 2, 692},
                 2 * 136 + 12,
                 {{12, 12}, {148, 12}, {284, 12}, {420, 12}, {556, 12}, {12, 148}, {148, 148}}},
        GridCase{3, 700, {3, 1, 420}, 136 + 12, {{12, 12}, {148, 12}, {284, 12}}},
        GridCase{10,
                 700,
                 {5, 2, 692},
                 2 * 136 + 12,
                 {{12, 12},
                  {148, 12},
                  {284, 12},
                  {420, 12},
                  {556, 12},
                  {12, 148},
                  {148, 148},
                  {284, 148},
                  {420, 148},
                  {556, 148}}},
        GridCase{45, 713, {5, 9, 692}, 9 * 136 + 12},
        GridCase{2, 148, {1, 2, 148}, 2 * 136 + 12, {{12, 12}, {12, 148}}},
        GridCase{2, 147, {1, 2, 148}, 2 * 136 + 12, {{12, 12}, {12, 148}}},
        GridCase{1, 0, {1, 1, 148}, 136 + 12, {{12, 12}}}, GridCase{0, 700, {0, 0, 0}, 12},
        // Narrower than one column: still one column.
        GridCase{2, 100, {1, 2, 148}, 2 * 136 + 12, {{12, 12}, {12, 148}}}));

TEST(Grid, TilesAreNumberedRowByRow)
{
    EXPECT_EQ(gallery::tilePosition(0, 5), QPoint(12, 12));
    EXPECT_EQ(gallery::tilePosition(4, 5), QPoint(556, 12));
    // The sixth tile wraps to the start of the second row, one pitch lower.
    EXPECT_EQ(gallery::tilePosition(5, 5), QPoint(12, 148));
    EXPECT_EQ(gallery::tilePosition(6, 5), QPoint(148, 148));
}

TEST(Grid, RangeCoversTheLastRowAndItsMargin)
{
    for (const auto &[count, columns] :
         {std::pair{45, 5}, std::pair{45, 9}, std::pair{46, 9}, std::pair{3, 5}, std::pair{0, 5}}) {
        // A width of columns × 136 + 12 fits exactly that many columns.
        const gallery::GalleryGrid grid = gallery::computeGrid(count, columns * 136 + 12);
        // The last tile's top plus its 124-pixel height. For 45 tiles in 5 columns, 1100 + 124
        // gives 1224, so the range is 1236, or 9 × 136 + 12.
        const int lastBottom = count ? gallery::tilePosition(count - 1, grid.columns).y() + 124 : 0;
        EXPECT_EQ(gallery::galleryScrollRange(grid), lastBottom + 12) << count << " " << columns;
    }
}

struct KeyCase
{
    int key;
    int position;
    // Empty when the key does not scroll.
    std::optional<int> expected;
};

TEST(Grid, KeysScrollByALineOrAPage)
{
    const KeyCase cases[] = {
        {Qt::Key_Up, 300, 165},           {Qt::Key_Down, 300, 435},       {Qt::Key_PageUp, 300, 30},
        {Qt::Key_PageDown, 300, 570},     {Qt::Key_Home, 300, 0},         {Qt::Key_End, 300, 1000},
        {Qt::Key_Tab, 300, std::nullopt}, {Qt::Key_A, 300, std::nullopt},
    };
    for (const KeyCase &c : cases)
        EXPECT_EQ(gallery::keyScrollPosition(c.key, c.position, 1000), c.expected) << c.key;
}
