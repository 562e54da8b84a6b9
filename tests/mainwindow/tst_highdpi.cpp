// The gallery on a screen of device pixel ratio 2: logical geometry as on any screen, tiles
// sampled at the device resolution and painted without rescaling.
#include "libraryfixture.h"

#include "gallery/thumbnail.h"
#include "gallery/thumbnailcontrol.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"
#include "platform/picture.h"
#include "support/jpegfiles.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QRgb Pattern(int x, int y)
{
    return qRgb(x * 7 % 256, y * 5 % 256, (x * y + 40) % 256);
}

} // namespace

TEST(HighDpiGallery, TilesAreSampledAndPaintedAtDeviceResolution)
{
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    LibraryFixture library;
    const std::string photo = library.PicturePath(0, "101.jpg");
    testsupport::WriteJpeg(photo, 600, 400, Pattern);
    library.AddPicture(0, "102.jpg", 124, 124);
    testsupport::WriteText(library.PicturePath(0, "103.jpg"), "kein Bild");
    library.WriteCatalogue(0, "101\tA\r\n102\tB\r\n103\tC\r\n");
    library.AddPicture(1, "201.jpg");
    library.WriteCatalogue(1, "201\tD\r\n");

    TMainForm form;
    ShowUntilFirstPaint(form);
    ASSERT_EQ(form.devicePixelRatio(), 2);
    EXPECT_EQ(form.size(), QSize(753, 674));

    const QRgb frameColor = form.palette().color(QPalette::Dark).rgb();
    const auto &tiles = form.thumbnails();
    ASSERT_EQ(tiles.size(), 3u);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const gallery::ThumbnailControl &tile = *tiles[i];
        const std::string &path = form.library().PictureFiles[i];
        platform::PictureSampler sampler;
        QImage expected = gallery::PictureTile(path, 124, frameColor, sampler, nullptr, 2.0);
        if (expected.isNull())
            expected = gallery::FailureTile(124, frameColor, 2.0);
        EXPECT_EQ(tile.size(), QSize(124, 124)) << path;
        EXPECT_EQ(tile.picture().devicePixelRatio(), 2.0) << path;
        EXPECT_TRUE(tile.picture() == expected) << path;
        // What reaches the screen is the tile, pixel for pixel.
        const QImage painted = tiles[i]->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(painted.size(), QSize(248, 248)) << path;
        EXPECT_TRUE(painted == expected) << path;
    }
}
