// A gallery build of many pictures: the window goes on painting and scrolling meanwhile, a close
// ends it at once, a group chosen meanwhile replaces it, and other input waits for its end.
#include "windowsupport/gallerytiles.h"
#include "windowsupport/groupselector.h"
#include "windowsupport/libraryfixture.h"

#include "gallery/galleryview.h"
#include "gallery/thumbnail.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"
#include "picture/picturesampler.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using mainwindow::TMainForm;

namespace {

// Seven small signs, and 1500 copies of one picture so that the build lasts long enough for input
// to arrive while it runs.
constexpr int SmallGroup = 7;
constexpr int LargeGroup = 1500;

// Group 0 holds a few signs, group 1 many copies of one picture.
class BusyGallery : public ShownFormTest
{
protected:
    // Group 0's pictures get widths 40 to 46, so every tile differs; group 1 gets one picture,
    // 2000.jpg, and then copies named 2001 to 3499.
    void SetUp() override
    {
        std::string catalogue;
        for (int i = 0; i < SmallGroup; ++i) {
            const std::string key = std::to_string(101 + i);
            m_library.addPicture(0, key + ".jpg", 40 + i, 30);
            catalogue += key + "\tBedeutung " + key + "\r\n";
        }
        m_library.writeCatalogue(0, catalogue);
        m_library.addPicture(1, "2000.jpg");
        std::string large = "2000\tErstes\r\n";
        for (int i = 1; i < LargeGroup; ++i) {
            const std::string key = std::to_string(2000 + i);
            // Each copy is a new file under its own key, and the catalogue below lists it under
            // that key with its own meaning.
            std::filesystem::copy_file(m_library.picturePath(1, "2000.jpg"),
                                       m_library.picturePath(1, key + ".jpg"));
            large += key + "\tZeichen " + key + "\r\n";
        }
        m_library.writeCatalogue(1, large);
        showForm();
    }

    // What the user does when the build's progress first shows, with the tiles made so far.
    void whenTheBuildHasBegun(const std::function<void(int made)> &act)
    {
        // The handler runs on every progress change but acts only when the value lies strictly
        // between 0 and the tile count: with 1500 tiles, 1 triggers while 0 and 1500 do not. It
        // then disconnects itself so the act runs exactly once.
        m_begun = QObject::connect(form().ProgressBar1, &QProgressBar::valueChanged,
                                   [this, act](int value) {
                                       if (value <= 0 || value >= form().thumbnails().count())
                                           return;
                                       QObject::disconnect(m_begun);
                                       m_actedDuringBuild = true;
                                       act(form().thumbnails().madeCount());
                                   });
    }

    // Every test asserts this, so a build that ends before any middle progress value shows cannot
    // pass without having exercised the act.
    bool m_actedDuringBuild = false;

private:
    // Kept so the handler can disconnect itself on its first qualifying call.
    QMetaObject::Connection m_begun;
};

} // namespace

TEST_F(BusyGallery, CloseEndsTheBuildAtOnceAndTheSettingsAreSaved)
{
    int madeAtClose = -1;
    whenTheBuildHasBegun([this, &madeAtClose](int made) {
        madeAtClose = made;
        // The close request that the window's close button sends, queued for the window.
        QCoreApplication::postEvent(form().windowHandle(), new QCloseEvent);
    });
    // The assertions right after this call require the handler to have run, so the large build and
    // the close both happen inside it.
    pickGroup(form(), 1);

    ASSERT_TRUE(m_actedDuringBuild);
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(form().thumbnails().count(), LargeGroup);
    // The count is already the whole group while madeCount stays at the number of tiles reached
    // when the close arrived.
    EXPECT_EQ(form().thumbnails().madeCount(), madeAtClose) << "no tile is made after the close";
    EXPECT_LT(madeAtClose, LargeGroup);
    EXPECT_TRUE(form().ProgressBar1->isHidden());
    // The form is destroyed before the settings file is read; the entry expected there holds group
    // index 1, the group that was being built.
    m_form.reset();
    EXPECT_NE(m_library.readSettings().find("Auswahl=1"), std::string::npos)
        << m_library.readSettings();
}

TEST_F(BusyGallery, GroupChosenMeanwhileIsShownWhole)
{
    // Choosing group 0 from inside the progress handler replaces the running build of group 1.
    whenTheBuildHasBegun([this](int) { pickGroup(form(), 0); });
    pickGroup(form(), 1);

    ASSERT_TRUE(m_actedDuringBuild);
    EXPECT_EQ(form().ComboBox1->currentIndex(), 0);
    EXPECT_EQ(form().StatusBar1->currentMessage(),
              QStringLiteral("      %1 Allgemeine und besondere Gefahrzeichen").arg(SmallGroup));
    EXPECT_TRUE(form().ProgressBar1->isHidden());
    EXPECT_EQ(form().ScrollBox1->position(), 0);
    const gallery::GalleryView &tiles = form().thumbnails();
    ASSERT_EQ(tiles.count(), SmallGroup);
    EXPECT_EQ(tiles.madeCount(), SmallGroup);
    // Each expected tile is rebuilt from its file with the same look: tile size, the palette's
    // dark colour, and factor 1.0. Comparing them shows every small-group tile is finished and
    // none is left over from group 1.
    const gallery::TileLook look{gallery::TileSize, form().palette().color(QPalette::Dark).rgb(),
                                 1.0};
    picture::PictureSampler sampler;
    for (int i = 0; i < SmallGroup; ++i) {
        const std::string path = m_library.picturePath(0, std::to_string(101 + i) + ".jpg");
        ASSERT_EQ(form().library().PictureFiles[std::size_t(i)], path);
        EXPECT_EQ(form().thumbnails().picture(i),
                  gallery::shownTile(gallery::pictureTile(path, look, sampler), look))
            << i;
    }
}

TEST_F(BusyGallery, TileClickedMeanwhileOpensItsQuizOnceTheBuildHasEnded)
{
    // Starts true so that a handler which never runs cannot pass; after the click it records
    // whether the scroll box was hidden, which would mean the quiz had opened during the build.
    bool openedDuringBuild = true;
    whenTheBuildHasBegun([this, &openedDuringBuild](int) {
        clickTile(form(), 0);
        openedDuringBuild = form().ScrollBox1->isHidden();
    });
    pickGroup(form(), 1);

    ASSERT_TRUE(m_actedDuringBuild);
    EXPECT_FALSE(openedDuringBuild);
    EXPECT_EQ(form().StatusBar1->currentMessage(),
              QStringLiteral("      %1 Neue Verkehrszeichen seit 2020").arg(LargeGroup));
    EXPECT_EQ(form().thumbnails().madeCount(), LargeGroup);
    // The click waited in the queue; it arrives with the next events the window takes.
    ASSERT_TRUE(QTest::qWaitFor([this] { return form().ScrollBox1->isHidden(); }));
    // Tile 0 of the large group is picture 2000, the first catalogue row.
    EXPECT_EQ(form().Label1->text(), QStringLiteral("Was bedeutet dieses Schild (Zeichen 2000) ?"));
}
