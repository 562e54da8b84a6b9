// The gallery: its grid, status text, scroll range, and scrolling by keys and wheel.
#include "windowsupport/gallerytiles.h"
#include "windowsupport/libraryfixture.h"
#include "windowsupport/wheel.h"

#include "support/rowname.h"

#include "gallery/galleryview.h"
#include "gallery/grid.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using mainwindow::TMainForm;

namespace {

// Adds count pictures with keys 101 upward, at the default size and colour, then writes a
// catalogue with one "key, tab, Bedeutung key" row for each.
void AddPictures(const LibraryFixture &library, int group, int count)
{
    std::string catalogue;
    for (int i = 0; i < count; ++i) {
        const std::string key = std::to_string(101 + i);
        library.addPicture(group, key + ".jpg");
        catalogue += key + "\tBedeutung " + key + "\r\n";
    }
    library.writeCatalogue(group, catalogue);
}

// Sets the scroll box so that its client width is the given one, as a narrower window would.
void SetClientWidth(TMainForm &form, int clientWidth)
{
    // Changes the width by the difference between the wanted and the current client width, so
    // neither the frame nor the scroll bar width needs to be known; the assertion checks the
    // result came out exact.
    form.ScrollBox1->resize(form.ScrollBox1->width() + clientWidth - form.ScrollBox1->clientWidth(),
                            form.ScrollBox1->height());
    ASSERT_EQ(form.ScrollBox1->clientWidth(), clientWidth);
}

} // namespace

// A new start on the same library takes every tile from the user's tile store, and shows the
// tiles the first start showed.
TEST(GalleryTileStore, SecondStartTakesItsTilesFromTheStore)
{
    LibraryFixture library;
    AddPictures(library, 0, 5);
    AddPictures(library, 1, 1);
    std::vector<QImage> shown;
    {
        // The first form lives in its own scope, so it is destroyed before the second start.
        TMainForm first;
        showUntilFirstPaint(first);
        // All five group-0 tiles are decoded from their files; group 1 is not shown, so its
        // picture is not counted.
        EXPECT_EQ(first.thumbnailCache().lastSources().decoded, 5);
        for (int i = 0; i < first.thumbnails().count(); ++i)
            shown.push_back(first.thumbnails().picture(i));
    }
    TMainForm second;
    showUntilFirstPaint(second);

    // The second start takes the same five tiles from the store, and each must equal the tile
    // recorded from the first start.
    EXPECT_EQ(second.thumbnailCache().lastSources().store, 5);
    ASSERT_EQ(std::size_t(second.thumbnails().count()), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(second.thumbnails().picture(int(i)), shown[i]) << i;
}

// One grid row: the number of pictures, the client width that is set, each tile's expected
// top-left corner, the content width after layout, and the scroll range.
struct GridCase
{
    const char *name;
    int pictures;
    int clientWidth;
    std::vector<QPoint> positions;
    int resultingClientWidth;
    int range;
};

class GalleryGrid : public ::testing::TestWithParam<GridCase>
{};

TEST_P(GalleryGrid, TilesStandInTheGridOfTheClientWidth)
{
    const GridCase &c = GetParam();
    LibraryFixture library;
    AddPictures(library, 0, c.pictures);
    AddPictures(library, 1, 1);
    TMainForm form;
    showUntilFirstPaint(form);
    // The client width is changed after the first paint, and LadeDieBilder then rebuilds the
    // gallery for that width.
    SetClientWidth(form, c.clientWidth);
    form.LadeDieBilder();

    const gallery::GalleryView &tiles = form.thumbnails();
    ASSERT_EQ(std::size_t(tiles.count()), c.positions.size());
    EXPECT_EQ(&tiles, form.ScrollBox1->content());
    for (int i = 0; i < tiles.count(); ++i) {
        // Tiles are 124 pixels square, and positions step by 136, a tile plus a 12-pixel gap,
        // starting 12 from the edge.
        const QRect expected(c.positions[std::size_t(i)], QSize(124, 124));
        EXPECT_EQ(tiles.tileRect(i), expected) << i;
        // A press anywhere on the tile is a press on that tile, and only there.
        EXPECT_EQ(tiles.tileAt(expected.topLeft()), i);
        EXPECT_EQ(tiles.tileAt(expected.bottomRight()), i);
        // One pixel past the bottom-right corner lies in the gap, where tileAt gives -1.
        EXPECT_EQ(tiles.tileAt(expected.bottomRight() + QPoint(1, 1)), -1);
    }
    // Columns fit as 12 + n × 136 within the client width: in 700, five columns need 692 and six
    // would need 828, so seven tiles fill two rows. A single column needs 148, which is kept even
    // when the client is only 100 wide.
    EXPECT_EQ(form.ScrollBox1->content()->width(), c.resultingClientWidth);
    // The range is the content height, rows × 136 + 12: two rows give 284.
    EXPECT_EQ(form.ScrollBox1->range(), c.range);
    EXPECT_EQ(form.StatusBar1->currentMessage(),
              QStringLiteral("      %1 Allgemeine und besondere Gefahrzeichen").arg(c.pictures));
    EXPECT_TRUE(form.ProgressBar1->isHidden());
}

// The grid's arithmetic has its own table; these show that it arrives in the window.
INSTANTIATE_TEST_SUITE_P(
    , GalleryGrid,
    ::testing::Values(
        GridCase{"SevenIn700",
                 7,
                 700,
                 {{12, 12}, {148, 12}, {284, 12}, {420, 12}, {556, 12}, {12, 148}, {148, 148}},
                 692,
                 2 * 136 + 12},
        // Narrower than one column: still one column.
        GridCase{"TwoNarrowerThanAColumn", 2, 100, {{12, 12}, {12, 148}}, 148, 2 * 136 + 12}),
    [](const ::testing::TestParamInfo<GridCase> &info) { return std::string(info.param.name); });

TEST(Gallery, TagsIndexThePictureListAndTheFirstPaintShowsGroupZero)
{
    LibraryFixture library;
    AddPictures(library, 0, 5);
    AddPictures(library, 1, 2);
    TMainForm form;
    showUntilFirstPaint(form);
    // The first paint selects group 0 and shows the gallery view, where the quiz's back and reveal
    // buttons stay hidden.
    EXPECT_EQ(form.ComboBox1->currentIndex(), 0);
    EXPECT_TRUE(form.ZurueckBtn->isHidden());
    EXPECT_TRUE(form.ZeigDieAntwortBtn->isHidden());
    ASSERT_EQ(form.thumbnails().count(), 5);
    ASSERT_EQ(form.library().PictureFiles.size(), 5u);
    // rfind with position 0 tests for a prefix, so every listed path must lie in group 0's folder.
    for (const std::string &path : form.library().PictureFiles)
        EXPECT_EQ(path.rfind(library.groupDir(0) + "/", 0), 0u) << path;
    // The scroll box width follows the outer width, frame included, not the client width.
    EXPECT_EQ(form.ScrollBox1->width(), form.outerWidth() - 55);
}

TEST(Gallery, SwitchingTheGroupBuildsItsGalleryAtTheTop)
{
    LibraryFixture library;
    AddPictures(library, 0, 12);
    AddPictures(library, 1, 3);
    TMainForm form;
    showUntilFirstPaint(form);
    // Scrolled down first so that the reset to the top after the switch can be seen.
    form.ScrollBox1->setPosition(200);
    form.ComboBox1->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the test emits it, as a user's choice
    // would.
    Q_EMIT form.ComboBox1->activated(1);
    EXPECT_EQ(form.thumbnails().count(), 3);
    EXPECT_EQ(form.ScrollBox1->position(), 0);
    EXPECT_EQ(form.StatusBar1->currentMessage(),
              QStringLiteral("      3 Neue Verkehrszeichen seit 2020"));
}

// Records the value a progress bar shows each time it is painted.
class PaintedValues : public QObject
{
public:
    // Installs itself on construction; the bar's paints are observed from then until the filter is
    // destroyed.
    explicit PaintedValues(QProgressBar *bar) : m_bar(bar) { bar->installEventFilter(this); }

    std::vector<int> values;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint)
            values.push_back(m_bar->value());
        // Returning false lets every paint go through, so recording changes nothing the bar shows.
        return false;
    }

private:
    QProgressBar *m_bar;
};

TEST(Gallery, TheProgressBarShowsItsLastValueBeforeItHides)
{
    LibraryFixture library;
    AddPictures(library, 0, 5);
    AddPictures(library, 1, 1);
    TMainForm form;
    const PaintedValues painted(form.ProgressBar1);
    showUntilFirstPaint(form);
    // The bar must have been painted at least once, and last at 5, the full count, before it was
    // hidden.
    ASSERT_FALSE(painted.values.empty());
    EXPECT_EQ(painted.values.back(), 5);
    EXPECT_TRUE(form.ProgressBar1->isHidden());
}

TEST(Gallery, EmptyGroupShowsZeroAndNoScrollBar)
{
    LibraryFixture library;
    AddPictures(library, 1, 1);
    // An empty catalogue for group 0 gives the first paint a group with no pictures.
    library.writeCatalogue(0, "");
    TMainForm form;
    showUntilFirstPaint(form);
    EXPECT_TRUE(form.thumbnails().empty());
    EXPECT_EQ(form.StatusBar1->currentMessage(),
              QStringLiteral("      0 Allgemeine und besondere Gefahrzeichen"));
    // A range no taller than the viewport leaves nothing to scroll, so the scroll bar has nothing
    // to do.
    EXPECT_LE(form.ScrollBox1->range(), form.ScrollBox1->viewport()->height());
}

TEST(Gallery, EveryTileCanBeScrolledFullyIntoView)
{
    LibraryFixture library;
    AddPictures(library, 0, 45);
    AddPictures(library, 1, 1);
    TMainForm form;
    // A wider window gives more columns, so 45 tiles fill fewer, fuller rows.
    form.resize(1400, 674);
    showUntilFirstPaint(form);
    // A position far beyond the end is held at the maximum, so bottom is the last scrollable
    // content line plus one.
    form.ScrollBox1->setPosition(1'000'000);
    const int bottom = form.ScrollBox1->position() + form.ScrollBox1->viewport()->height();
    const gallery::GalleryView &tiles = form.thumbnails();
    for (int i = 0; i < tiles.count(); ++i)
        EXPECT_LE(tiles.tileRect(i).bottom() + 1 + 12, bottom) << i;
    EXPECT_GE(tiles.tileRect(tiles.count() - 1).bottom() + 1 + 12, bottom);
}

TEST(Gallery, ThumbnailsShowTheScrollBoxHint)
{
    LibraryFixture library;
    AddPictures(library, 0, 2);
    AddPictures(library, 1, 1);
    TMainForm form;
    showUntilFirstPaint(form);
    gallery::GalleryView &tiles = form.thumbnails();
    // Tiles carry no tip of their own; a tool-tip help event over a tile must show the scroll
    // box's hint instead.
    EXPECT_TRUE(tiles.toolTip(0).isEmpty());
    const QPoint onTile = tiles.tileRect(0).topLeft() + QPoint(10, 10);
    QHelpEvent help(QEvent::ToolTip, onTile, tiles.mapToGlobal(onTile));
    QApplication::sendEvent(&tiles, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), form.ScrollBox1->toolTip());
    // Hidden again so the tip does not carry over into later tests.
    QToolTip::hideText();
}

// One key row: a name, the keys pressed in order, the starting position, and the expected
// position.
struct KeyRow
{
    std::string name;
    std::vector<int> keys;
    int start;
    int expected; // -1: the maximum
};

class GalleryKeys : public ::testing::TestWithParam<KeyRow>
{};

TEST_P(GalleryKeys, ScrollByFixedStepsAndSwallowEverythingElse)
{
    const KeyRow &row = GetParam();
    LibraryFixture library;
    AddPictures(library, 0, 40);
    AddPictures(library, 1, 1);
    TMainForm form;
    showUntilFirstPaint(form);
    // Focus starts on the group selector; the keys must move it to the scroll box while the
    // selector keeps group 0.
    form.ComboBox1->setFocus();
    form.ScrollBox1->setPosition(row.start);
    // Each key goes to whatever has focus at that moment, so after the first key they reach the
    // scroll box.
    for (const int key : row.keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // The highest reachable position is the range minus the viewport height.
    const int maximum = form.ScrollBox1->range() - form.ScrollBox1->viewport()->height();
    EXPECT_EQ(form.ScrollBox1->position(), row.expected < 0 ? maximum : row.expected);
    EXPECT_EQ(QApplication::focusWidget(), form.ScrollBox1);
    EXPECT_EQ(form.ComboBox1->currentIndex(), 0);
    EXPECT_TRUE(form.Panel1->isHidden());
}

// One line step is 135 and one page is 270, both held within 0 and the maximum. Three Downs from 0
// reach 405, PageDown from 10 reaches 280, PageUp from 300 reaches 30, and Up from 100 stops at 0.
// In the last row only the final Down moves the gallery, to 135.
INSTANTIATE_TEST_SUITE_P(
    Rows, GalleryKeys,
    ::testing::Values(KeyRow{"DownThreeRows", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 0, 405},
                      KeyRow{"UpStopsAtTheTop", {Qt::Key_Up}, 100, 0},
                      KeyRow{"PageDown", {Qt::Key_PageDown}, 10, 280},
                      KeyRow{"PageUp", {Qt::Key_PageUp}, 300, 30},
                      KeyRow{"EndToTheBottom", {Qt::Key_End}, 0, -1},
                      KeyRow{"HomeBackToTheTop", {Qt::Key_End, Qt::Key_Home}, 0, 0},
                      KeyRow{"OtherKeysSwallowed",
                             {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_F1,
                              Qt::Key_Space, Qt::Key_A, Qt::Key_Down},
                             0,
                             135}),
    testsupport::rowName<KeyRow>);

TEST(Gallery, WheelScrollsOneStepPerNotchInTheGalleryViewOnly)
{
    LibraryFixture library;
    AddPictures(library, 0, 40);
    AddPictures(library, 1, 1);
    TMainForm form;
    showUntilFirstPaint(form);
    gallery::GalleryView *tiles = &form.thumbnails();
    const QPoint onTile = tiles->tileRect(0).center();
    // -120 is one notch down, one step of 135. Two half notches of -60 add up: the first moves
    // nothing and the second completes the step. +120 goes back up one step.
    turnWheel(tiles, -120, onTile);
    EXPECT_EQ(form.ScrollBox1->position(), 135);
    turnWheel(tiles, -60, onTile);
    EXPECT_EQ(form.ScrollBox1->position(), 135);
    turnWheel(tiles, -60, onTile);
    EXPECT_EQ(form.ScrollBox1->position(), 270);
    turnWheel(tiles, 120, onTile);
    EXPECT_EQ(form.ScrollBox1->position(), 135);
}

// A control of the window, found by name, and a point on it (its centre when null).
struct WheelCase
{
    const char *control;
    QPoint at;
};

// Spaces are removed because Google Test names may not contain them.
std::string WheelCaseName(const ::testing::TestParamInfo<WheelCase> &info)
{
    std::string name = info.param.control;
    std::erase(name, ' ');
    return name;
}

// Three names that are not object names map straight to their widgets; any other is looked up by
// object name, and the result is null when nothing matches.
QWidget *ControlNamed(TMainForm &form, const std::string &name)
{
    if (name == "MainForm")
        return &form;
    if (name == "thumbnail")
        return &form.thumbnails();
    if (name == "scroll bar")
        return form.ScrollBox1->verticalScrollBar();
    return form.findChild<QWidget *>(QString::fromStdString(name));
}

class GalleryWheel : public ::testing::TestWithParam<WheelCase>
{
protected:
    // Each case starts on a shown gallery of 40 tiles in group 0, enough to scroll by several
    // steps.
    void SetUp() override
    {
        AddPictures(m_library, 0, 40);
        AddPictures(m_library, 1, 1);
        showUntilFirstPaint(m_form);
    }

    LibraryFixture m_library;
    TMainForm m_form;
};

// Over any control one notch moves the gallery by one step and does nothing else: the group
// selector keeps its group and the scroll bar does not add its own step.
TEST_P(GalleryWheel, OverAnyControlScrollsTheGalleryOneStep)
{
    const WheelCase &c = GetParam();
    QWidget *over = ControlNamed(m_form, c.control);
    ASSERT_NE(over, nullptr);
    ASSERT_TRUE(over->isVisible());
    // galleryBuilds must not change across the wheel turns.
    const int builds = m_form.galleryBuilds();
    turnWheel(over, -120, c.at);
    EXPECT_EQ(m_form.ScrollBox1->position(), 135);
    turnWheel(over, -120, c.at);
    EXPECT_EQ(m_form.ScrollBox1->position(), 270);
    turnWheel(over, 120, c.at);
    EXPECT_EQ(m_form.ScrollBox1->position(), 135);
    EXPECT_EQ(m_form.ComboBox1->currentIndex(), 0);
    EXPECT_EQ(m_form.galleryBuilds(), builds) << "scrolling never rebuilds";
    EXPECT_TRUE(m_form.Panel1->isHidden());
}

INSTANTIATE_TEST_SUITE_P(, GalleryWheel,
                         // The first thumbnail's middle.
                         ::testing::Values(WheelCase{"thumbnail", {74, 74}},
                                           // The gap between the first two thumbnails.
                                           WheelCase{"ScrollBoxContent", {142, 60}},
                                           WheelCase{"scroll bar", {}}, WheelCase{"ComboBox1", {}},
                                           WheelCase{"HilfeBtn", {}}, WheelCase{"ToolBar1", {}},
                                           WheelCase{"StatusBar1", {}}, WheelCase{"Bevel1", {}},
                                           // The window's own surface left of the help button.
                                           WheelCase{"MainForm", {10, 55}}),
                         WheelCaseName);

// Same fixture and control lookup, run with the quiz view open.
class QuizWheel : public GalleryWheel
{};

// In the quiz view the wheel leaves the gallery and the group alone; the list scrolls itself.
TEST_P(QuizWheel, NeverMovesTheGalleryOrTheGroup)
{
    const WheelCase &c = GetParam();
    // One Down key scrolls the gallery to 135 before the quiz opens, so any wheel movement of the
    // hidden gallery would show.
    QTest::keyClick(m_form.windowHandle(), Qt::Key_Down);
    ASSERT_EQ(m_form.ScrollBox1->position(), 135);
    // Tile 7 is picture 108, since keys start at 101; opening its quiz hides the scroll box.
    clickTile(m_form, 7);
    ASSERT_TRUE(m_form.ScrollBox1->isHidden());
    QWidget *over = ControlNamed(m_form, c.control);
    ASSERT_NE(over, nullptr);
    ASSERT_TRUE(over->isVisible());
    // The right line, 108, stands within the first 11 of 40 rows: the list has room below.
    const int top = m_form.ListBox1->topIndex();
    turnWheel(over, -120, c.at);
    EXPECT_EQ(m_form.ComboBox1->currentIndex(), 0);
    EXPECT_TRUE(m_form.ScrollBox1->isHidden());
    EXPECT_EQ(m_form.ScrollBox1->position(), 135);
    // Only the answer list scrolls on its own wheel; over every other control its top row must
    // stay where it was.
    if (over == m_form.ListBox1)
        EXPECT_GT(m_form.ListBox1->topIndex(), top) << "the list scrolls as usual";
    else
        EXPECT_EQ(m_form.ListBox1->topIndex(), top);
}

INSTANTIATE_TEST_SUITE_P(, QuizWheel,
                         ::testing::Values(WheelCase{"ComboBox1", {}}, WheelCase{"ListBox1", {}},
                                           WheelCase{"HilfeBtn", {}}, WheelCase{"Panel2", {}},
                                           WheelCase{"Image1", {}}, WheelCase{"ToolBar1", {}},
                                           WheelCase{"MainForm", {10, 55}}),
                         WheelCaseName);
