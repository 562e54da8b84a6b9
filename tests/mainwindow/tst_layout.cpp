// The layout rules that follow the window's size.
#include "windowsupport/gallerytiles.h"
#include "windowsupport/libraryfixture.h"

#include "gallery/galleryview.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using mainwindow::TMainForm;

namespace {

// Twenty pictures in group 0 give a gallery with many tiles. Group 1 gets a single picture so that
// it also has a catalogue.
class Layout : public ShownFormTest
{
protected:
    void SetUp() override
    {
        std::string catalogue;
        for (int i = 0; i < 20; ++i) {
            const std::string key = std::to_string(101 + i);
            m_library.addPicture(0, key + ".jpg");
            catalogue += key + "\tBedeutung " + key + "\r\n";
        }
        m_library.writeCatalogue(0, catalogue);
        m_library.addPicture(1, "1.jpg");
        m_library.writeCatalogue(1, "1\tEins\r\n");
        showForm();
    }
};

} // namespace

TEST_F(Layout, TheWindowIsNeverNarrowerThan560)
{
    // A requested width of 500 is raised to 560, and the gallery keeps its 55-pixel margin: 505.
    form().setOuterWidth(500);
    EXPECT_EQ(form().outerWidth(), 560);
    EXPECT_EQ(form().ScrollBox1->width(), 560 - 55);
}

TEST_F(Layout, SeparatorCentresTheRevealButton)
{
    // Default sizes: Panel2 716, separator 196 (also the stored width), reveal button at 20 + 52 +
    // 196 = 268.
    EXPECT_EQ(form().Panel2->width(), 716);
    EXPECT_EQ(form().Trenner->width(), 196);
    EXPECT_EQ(form().savedSeparatorWidth(), 196);
    EXPECT_EQ(form().ZeigDieAntwortBtn->x(), 20 + 52 + 196);
    // 100 pixels wider gives Panel2 816, and the separator becomes 816 / 2 − 162 = 246.
    form().setOuterWidth(769 + 100);
    EXPECT_EQ(form().Trenner->width(), 816 / 2 - 162);
    // A separator set to 15 comes back as 30 after FormResize.
    form().Trenner->resize(15, form().Trenner->height());
    form().FormResize();
    EXPECT_EQ(form().Trenner->width(), 30);
}

TEST_F(Layout, TheQuizViewIsCentredOnTheResultPanel)
{
    // The control's left edge when it is centred on Panel2, moved left by the given offset: 20 for
    // the labels and picture, 75 for the badges.
    auto centred = [&](QWidget *control, int offset) {
        return form().Panel2->x() + form().Panel2->width() / 2 - control->width() / 2 - offset;
    };
    form().setOuterWidth(1000);
    clickTile(form(), 0);
    // Calls the timer handler directly instead of waiting for the timer, so the quiz layout is
    // finished before the positions are read.
    form().Timer1Timer();
    EXPECT_EQ(form().Label1->x(), centred(form().Label1, 20));
    EXPECT_EQ(form().Image1->x(), centred(form().Image1, 20));
    EXPECT_EQ(form().Label2->x(), centred(form().Label2, 20));
    EXPECT_EQ(form().FalschImage->x(), centred(form().FalschImage, 75));
    EXPECT_EQ(form().RichtigImage->x(), centred(form().RichtigImage, 75));
}

TEST_F(Layout, ResizingRebuildsTheGalleryButNotBehindTheQuizView)
{
    // One rebuild per width change while the gallery is visible, none while the quiz view covers
    // it, and one on returning with Zurück.
    int builds = form().galleryBuilds();
    form().setOuterWidth(900);
    EXPECT_EQ(form().galleryBuilds(), ++builds) << "rebuilt for the new width";
    clickTile(form(), 0);
    form().setOuterWidth(1000);
    EXPECT_EQ(form().galleryBuilds(), builds);
    QTest::mouseClick(form().ZurueckBtn, Qt::LeftButton);
    EXPECT_EQ(form().galleryBuilds(), ++builds);
    EXPECT_EQ(form().Panel1->y(), form().Panel2->y() + form().Panel2->height() + 5);
}

TEST_F(Layout, MaximisingAndRestoringFollowTheUser)
{
    clickTile(form(), 0);
    ASSERT_TRUE(form().ScrollBox1->isHidden());
    int builds = form().galleryBuilds();
    const QSize normal = form().size();

    // A maximise sets both flags and rebuilds the hidden gallery, while the quiz view stays open.
    form().showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().isMaximized() && form().size() != normal; }));
    EXPECT_TRUE(form().maximizedByCommand());
    EXPECT_TRUE(form().sizeIsMaximized());
    EXPECT_GT(form().galleryBuilds(), builds) << "the hidden gallery follows a maximise";
    EXPECT_TRUE(form().ScrollBox1->isHidden()) << "the quiz view stays open";

    // A restore clears both flags and sets the separator by the normal width rule.
    form().showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form().isMaximized() && form().size() == normal; }));
    EXPECT_FALSE(form().maximizedByCommand());
    EXPECT_FALSE(form().sizeIsMaximized());
    EXPECT_EQ(form().Trenner->width(), form().Panel2->width() / 2 - 162);

    // After the restore, resizing behind the quiz view no longer rebuilds the gallery.
    builds = form().galleryBuilds();
    form().resize(form().width() + 30, form().height());
    EXPECT_EQ(form().galleryBuilds(), builds) << "no rebuild behind the quiz view after a restore";
}

// How the window manager reports a restore: the state change before the new size (as Qt's own
// showNormal does), or the new size first.
enum class RestoreOrder { StateFirst, SizeFirst };

class LayoutRestore : public Layout, public ::testing::WithParamInterface<RestoreOrder>
{};

// After maximise and restore the separator has the width the layout rules give for the
// restored window, so the reveal button stands centred, whatever the order of the reports.
TEST_P(LayoutRestore, LeavesTheRevealButtonCentred)
{
    // 130 pixels wider gives Panel2 846, a separator of 846 / 2 − 162 = 261, and a button left
    // edge of 423 − half the button's width + 30.
    form().resize(form().width() + 130, form().height());
    const QSize normal = form().size();
    clickTile(form(), 0);
    ASSERT_TRUE(form().ScrollBox1->isHidden());

    form().showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().isMaximized() && form().size() != normal; }));
    // StateFirst uses Qt's showNormal. SizeFirst sets the window state directly on the window
    // handle.
    if (GetParam() == RestoreOrder::StateFirst)
        form().showNormal();
    else
        form().windowHandle()->setWindowStates(Qt::WindowNoState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form().isMaximized() && form().size() == normal; }));

    EXPECT_FALSE(form().maximizedByCommand());
    EXPECT_FALSE(form().sizeIsMaximized());
    const int panel = form().Panel2->width();
    EXPECT_EQ(panel, 716 + 130);
    EXPECT_EQ(form().Trenner->width(), panel / 2 - 162);
    EXPECT_EQ(form().ZeigDieAntwortBtn->x(),
              panel / 2 - form().ZeigDieAntwortBtn->width() / 2 + 30);
}

INSTANTIATE_TEST_SUITE_P(, LayoutRestore,
                         ::testing::Values(RestoreOrder::StateFirst, RestoreOrder::SizeFirst),
                         [](const ::testing::TestParamInfo<RestoreOrder> &info) {
                             return info.param == RestoreOrder::StateFirst ? "StateFirst"
                                                                           : "SizeFirst";
                         });

TEST(LayoutSettings, AWindowMaximisedByTheUserKeepsTheStoredSize)
{
    LibraryFixture library;
    for (const int group : {0, 1}) {
        library.addPicture(group, "1.jpg");
        library.writeCatalogue(group, "1\tEins\r\n");
    }
    // The stored selection (1) and size (900x700) are read at start-up.
    library.writeSettings("[Einstellung]\nAuswahl=1\nGroesse=900x700\n");
    {
        TMainForm form;
        showUntilFirstPaint(form);
        // setCurrentIndex does not emit activated. The signal is emitted by hand, the way a user's
        // pick would.
        form.ComboBox1->setCurrentIndex(0);
        Q_EMIT form.ComboBox1->activated(0);
        form.showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.maximizedByCommand(); }));
    }
    // The selection changes to 0, but a maximise by the user leaves the stored size at 900x700.
    EXPECT_EQ(library.readSettings(), "[Einstellung]\nAuswahl=0\nGroesse=900x700\n");
}

TEST(LayoutSettings, AWindowStartedMaximisedStoresItsSize)
{
    LibraryFixture library;
    for (const int group : {0, 1}) {
        library.addPicture(group, "1.jpg");
        library.writeCatalogue(group, "1\tEins\r\n");
    }
    QSize maximised;
    {
        TMainForm form;
        form.showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.firstPaintDone() && form.isMaximized(); }));
        // A window shown maximised from the start counts as maximised by size, not by the user's
        // command.
        EXPECT_FALSE(form.maximizedByCommand());
        EXPECT_TRUE(form.sizeIsMaximized());
        maximised = QSize(form.outerWidth(), form.outerHeight());
    }
    // Unlike a maximise by the user, the maximised outer size itself is what gets stored.
    EXPECT_EQ(library.readSettings(),
              "[Einstellung]\nAuswahl=0\nGroesse=" + std::to_string(maximised.width()) + "x" +
                  std::to_string(maximised.height()) + "\n");
}
