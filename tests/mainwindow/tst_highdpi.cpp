// The window on a screen of device pixel ratio 2: logical geometry as on any screen, tiles
// sampled at the device resolution and painted without rescaling, the window's own pictures
// drawn from their double-size versions.
#include "windowsupport/gallerytiles.h"
#include "windowsupport/libraryfixture.h"

#include "gallery/galleryview.h"
#include "gallery/thumbnail.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"
#include "picture/picturesampler.h"
#include "support/jpegfiles.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using mainwindow::ImageControl;
using mainwindow::TMainForm;

TEST(HighDpiGallery, TilesAreSampledAndPaintedAtDeviceResolution)
{
    // Without a ratio of 2 every later size check would compare the wrong values, so the test
    // stops here.
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    LibraryFixture library;
    const std::string photo = library.picturePath(0, "101.jpg");
    // A 600×400 photo, wider than it is tall, so it must be fitted into a square tile.
    testsupport::writeJpeg(photo, 600, 400, testsupport::pattern);
    // A 124×124 picture, the same size as the tile side used below.
    library.addPicture(0, "102.jpg", 124, 124);
    // A file with a picture's name but no picture inside. It still gets a tile, so the gallery
    // holds three.
    testsupport::writeText(library.picturePath(0, "103.jpg"), "kein Bild");
    library.writeCatalogue(0, "101\tA\r\n102\tB\r\n103\tC\r\n");
    library.addPicture(1, "201.jpg");
    library.writeCatalogue(1, "201\tD\r\n");

    TMainForm form;
    showUntilFirstPaint(form);
    ASSERT_EQ(form.devicePixelRatio(), 2);
    EXPECT_EQ(form.size(), QSize(753, 674));

    // The palette's Dark colour is the frame colour passed into the expected tile's look.
    const QRgb frameColor = form.palette().color(QPalette::Dark).rgb();
    gallery::GalleryView &tiles = form.thumbnails();
    ASSERT_EQ(tiles.count(), 3);
    for (int i = 0; i < tiles.count(); ++i) {
        const QImage picture = tiles.picture(i);
        const std::string &path = form.library().PictureFiles[std::size_t(i)];
        picture::PictureSampler sampler;
        // Tile side 124 in logical pixels at ratio 2.0, so the expected image is sampled at
        // 248×248 device pixels.
        const gallery::TileLook look{124, frameColor, 2.0};
        const QImage expected = gallery::shownTile(gallery::pictureTile(path, look, sampler), look);
        EXPECT_EQ(tiles.tileRect(i).size(), QSize(124, 124)) << path;
        EXPECT_EQ(picture.devicePixelRatio(), 2.0) << path;
        // The tile the gallery keeps must match a freshly sampled one pixel for pixel.
        EXPECT_TRUE(picture == expected) << path;
        // What reaches the screen is the tile, pixel for pixel.
        const QImage painted =
            tiles.grab(tiles.tileRect(i)).toImage().convertToFormat(QImage::Format_RGB32);
        // Grabbing the 124×124 logical rectangle at ratio 2 yields 248×248 pixels, the same size
        // as the expected tile.
        ASSERT_EQ(painted.size(), QSize(248, 248)) << path;
        EXPECT_TRUE(painted == expected) << path;
    }
}

// The verdict badges and the reveal button come from the pictures drawn at twice the size, so
// they reach the screen pixel for pixel instead of enlarged.
TEST(HighDpiQuiz, VerdictBadgesAreDrawnFromTheirDoubleSizePictures)
{
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    LibraryFixture library;
    library.addPicture(0, "101.jpg");
    library.addPicture(0, "102.jpg");
    library.writeCatalogue(0, "101\tErste\r\n102\tZweite\r\n");
    library.addPicture(1, "201.jpg");
    library.writeCatalogue(1, "201\tDritte\r\n");

    TMainForm form;
    showUntilFirstPaint(form);
    const auto &files = form.library().PictureFiles;
    // The tile index comes from the path's position in PictureFiles, not from the creation order.
    const auto first = std::find(files.begin(), files.end(), library.picturePath(0, "101.jpg"));
    ASSERT_NE(first, files.end());
    clickTile(form, int(first - files.begin()));
    ASSERT_FALSE(form.Panel1->isHidden());

    const QImage reveal(QStringLiteral(":/zeigantwort@2x.png"));
    // Asking for 240×30 at ratio 2.0 gives the icon at 480×60 pixels. Its size and one sample
    // pixel at (100, 30) must match the double-size picture.
    const QImage button = form.ZeigDieAntwortBtn->icon().pixmap(QSize(240, 30), 2.0).toImage();
    EXPECT_EQ(button.size(), reveal.size());
    EXPECT_EQ(button.pixel(100, 30), reveal.pixel(100, 30));

    struct Case
    {
        const char *meaning;
        ImageControl *badge;
        const char *picture;
    };
    // Zweite is a wrong answer for 101, so Falsch shows first. Erste is the right one, so Richtig
    // shows next.
    for (const Case &c : {Case{"Zweite", form.FalschImage, ":/falsch@2x.png"},
                          Case{"Erste", form.RichtigImage, ":/richtig@2x.png"}}) {
        SCOPED_TRACE(c.meaning);
        const QList<QListWidgetItem *> rows =
            form.ListBox1->findItems(QLatin1String(c.meaning), Qt::MatchStartsWith);
        ASSERT_EQ(rows.size(), 1);
        form.ListBox1->scrollToItem(rows.front());
        QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {},
                          form.ListBox1->visualItemRect(rows.front()).center());
        ASSERT_FALSE(c.badge->isHidden());

        const QImage expected =
            QImage(QLatin1String(c.picture)).convertToFormat(QImage::Format_RGB32);
        // The badge's logical size times two must equal the picture's size, so every painted pixel
        // maps to exactly one picture pixel.
        ASSERT_EQ(expected.size(), c.badge->size() * 2);
        const QImage painted = c.badge->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(painted.size(), expected.size());
        // The pure white of the picture is see-through; everything else is the picture's own.
        int compared = 0;
        int differing = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                if (expected.pixel(x, y) == qRgb(255, 255, 255))
                    continue;
                ++compared;
                differing += painted.pixel(x, y) != expected.pixel(x, y);
            }
        }
        EXPECT_GT(compared, 3000);
        EXPECT_EQ(differing, 0);
    }
}
