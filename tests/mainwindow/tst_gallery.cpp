// The gallery: its grid, status text, scroll range, and scrolling by keys and wheel.
#include "libraryfixture.h"

#include "gallery/grid.h"
#include "gallery/thumbnailcontrol.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

namespace {

void AddPictures(const LibraryFixture &library, int group, int count)
{
    std::string catalogue;
    for (int i = 0; i < count; ++i) {
        const std::string key = std::to_string(101 + i);
        library.AddPicture(group, key + ".jpg");
        catalogue += key + "\tBedeutung " + key + "\r\n";
    }
    library.WriteCatalogue(group, catalogue);
}

// Sets the scroll box so that its client width is the given one, as a narrower window would.
void SetClientWidth(TMainForm &form, int clientWidth)
{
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
        TMainForm first;
        ShowUntilFirstPaint(first);
        EXPECT_EQ(first.thumbnailCache().lastSources().decoded, 5);
        for (const gallery::ThumbnailControl *tile : first.thumbnails())
            shown.push_back(tile->picture());
    }
    TMainForm second;
    ShowUntilFirstPaint(second);

    EXPECT_EQ(second.thumbnailCache().lastSources().store, 5);
    ASSERT_EQ(second.thumbnails().size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(second.thumbnails()[i]->picture(), shown[i]) << i;
}

struct GridCase
{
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
    ShowUntilFirstPaint(form);
    SetClientWidth(form, c.clientWidth);
    form.LadeDieBilder();

    const auto &tiles = form.thumbnails();
    ASSERT_EQ(tiles.size(), c.positions.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->tag(), int(i));
        EXPECT_EQ(tiles[i]->geometry(), QRect(c.positions[i], QSize(124, 124))) << i;
        EXPECT_EQ(tiles[i]->parentWidget(), form.ScrollBox1->content());
    }
    EXPECT_EQ(form.ScrollBox1->content()->width(), c.resultingClientWidth);
    EXPECT_EQ(form.ScrollBox1->range(), c.range);
    EXPECT_EQ(form.StatusBar1->currentMessage(),
              QStringLiteral("      %1 Allgemeine und besondere Gefahrzeichen").arg(c.pictures));
    EXPECT_TRUE(form.ProgressBar1->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    , GalleryGrid,
    ::testing::Values(
        GridCase{7,
                 700,
                 {{12, 12}, {148, 12}, {284, 12}, {420, 12}, {556, 12}, {12, 148}, {148, 148}},
                 692,
                 2 * 136 + 12},
        GridCase{3, 700, {{12, 12}, {148, 12}, {284, 12}}, 420, 136 + 12},
        GridCase{2, 148, {{12, 12}, {12, 148}}, 148, 2 * 136 + 12},
        // Narrower than one column: still one column.
        GridCase{2, 100, {{12, 12}, {12, 148}}, 148, 2 * 136 + 12}));

TEST(Gallery, TagsIndexThePictureListAndTheFirstPaintShowsGroupZero)
{
    LibraryFixture library;
    AddPictures(library, 0, 5);
    AddPictures(library, 1, 2);
    TMainForm form;
    ShowUntilFirstPaint(form);
    EXPECT_EQ(form.ComboBox1->currentIndex(), 0);
    EXPECT_TRUE(form.ZurueckBtn->isHidden());
    EXPECT_TRUE(form.ZeigDieAntwortBtn->isHidden());
    ASSERT_EQ(form.thumbnails().size(), 5u);
    ASSERT_EQ(form.library().PictureFiles.size(), 5u);
    for (const std::string &path : form.library().PictureFiles)
        EXPECT_EQ(path.rfind(library.GroupDir(0) + "/", 0), 0u) << path;
    EXPECT_EQ(form.ScrollBox1->width(), form.outerWidth() - 55);
}

TEST(Gallery, SwitchingTheGroupBuildsItsGalleryAtTheTop)
{
    LibraryFixture library;
    AddPictures(library, 0, 12);
    AddPictures(library, 1, 3);
    TMainForm form;
    ShowUntilFirstPaint(form);
    form.ScrollBox1->setPosition(200);
    form.ComboBox1->setCurrentIndex(1);
    Q_EMIT form.ComboBox1->activated(1);
    EXPECT_EQ(form.thumbnails().size(), 3u);
    EXPECT_EQ(form.ScrollBox1->position(), 0);
    EXPECT_EQ(form.StatusBar1->currentMessage(),
              QStringLiteral("      3 Neue Verkehrszeichen seit 2020"));
}

TEST(Gallery, EmptyGroupShowsZeroAndNoScrollBar)
{
    LibraryFixture library;
    AddPictures(library, 1, 1);
    library.WriteCatalogue(0, "");
    TMainForm form;
    ShowUntilFirstPaint(form);
    EXPECT_TRUE(form.thumbnails().empty());
    EXPECT_EQ(form.StatusBar1->currentMessage(),
              QStringLiteral("      0 Allgemeine und besondere Gefahrzeichen"));
    EXPECT_LE(form.ScrollBox1->range(), form.ScrollBox1->viewport()->height());
}

TEST(Gallery, EveryTileCanBeScrolledFullyIntoView)
{
    LibraryFixture library;
    AddPictures(library, 0, 45);
    AddPictures(library, 1, 1);
    TMainForm form;
    form.resize(1400, 674);
    ShowUntilFirstPaint(form);
    form.ScrollBox1->setPosition(1'000'000);
    const int bottom = form.ScrollBox1->position() + form.ScrollBox1->viewport()->height();
    for (const auto *tile : form.thumbnails())
        EXPECT_LE(tile->geometry().bottom() + 1 + 12, bottom) << tile->tag();
    EXPECT_GE(form.thumbnails().back()->geometry().bottom() + 1 + 12, bottom);
}

TEST(Gallery, ThumbnailsShowTheScrollBoxHint)
{
    LibraryFixture library;
    AddPictures(library, 0, 2);
    AddPictures(library, 1, 1);
    TMainForm form;
    ShowUntilFirstPaint(form);
    gallery::ThumbnailControl *tile = form.thumbnails().front();
    EXPECT_TRUE(tile->toolTip().isEmpty());
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), tile->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(tile, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), form.ScrollBox1->toolTip());
    QToolTip::hideText();
}

struct KeyCase
{
    std::vector<int> keys;
    int start;
    int expected; // -1: the maximum
};

class GalleryKeys : public ::testing::TestWithParam<KeyCase>
{};

TEST_P(GalleryKeys, ScrollByFixedStepsAndSwallowEverythingElse)
{
    const KeyCase &c = GetParam();
    LibraryFixture library;
    AddPictures(library, 0, 40);
    AddPictures(library, 1, 1);
    TMainForm form;
    ShowUntilFirstPaint(form);
    form.ComboBox1->setFocus();
    form.ScrollBox1->setPosition(c.start);
    for (const int key : c.keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    const int maximum = form.ScrollBox1->range() - form.ScrollBox1->viewport()->height();
    EXPECT_EQ(form.ScrollBox1->position(), c.expected < 0 ? maximum : c.expected);
    EXPECT_EQ(QApplication::focusWidget(), form.ScrollBox1);
    EXPECT_EQ(form.ComboBox1->currentIndex(), 0);
    EXPECT_TRUE(form.Panel1->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    , GalleryKeys,
    ::testing::Values(KeyCase{{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 0, 405},
                      KeyCase{{Qt::Key_Up}, 100, 0}, KeyCase{{Qt::Key_PageDown}, 10, 280},
                      KeyCase{{Qt::Key_PageUp}, 300, 30}, KeyCase{{Qt::Key_End}, 0, -1},
                      KeyCase{{Qt::Key_End, Qt::Key_Home}, 0, 0},
                      KeyCase{{Qt::Key_Tab, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_F1,
                               Qt::Key_Space, Qt::Key_A, Qt::Key_Down},
                              0,
                              135}));

TEST(Gallery, WheelScrollsOneStepPerNotchInTheGalleryViewOnly)
{
    LibraryFixture library;
    AddPictures(library, 0, 40);
    AddPictures(library, 1, 1);
    TMainForm form;
    ShowUntilFirstPaint(form);
    gallery::ThumbnailControl *tile = form.thumbnails().front();
    auto turn = [&](QWidget *over, int delta) {
        QWheelEvent wheel(QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), {}, {0, delta},
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        // As from the window system, so that controls that leave it pass it on.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(over, &wheel);
    };
    turn(tile, -120);
    EXPECT_EQ(form.ScrollBox1->position(), 135);
    turn(form.ScrollBox1->viewport(), -60);
    EXPECT_EQ(form.ScrollBox1->position(), 135);
    turn(tile, -60);
    EXPECT_EQ(form.ScrollBox1->position(), 270);
    turn(tile, 120);
    EXPECT_EQ(form.ScrollBox1->position(), 135);

    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(form.ScrollBox1->isHidden());
    turn(form.Panel1, -120);
    EXPECT_EQ(form.ScrollBox1->position(), 135);
}
