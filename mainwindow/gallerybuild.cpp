#include "mainwindow/mainform.h"

#include "gallery/grid.h"
#include "gallery/thumbnail.h"
#include "gallery/thumbnailcontrol.h"
#include "mainwindow/controls.h"
#include "platform/errorbox.h"
#include "signlib/platformerror.h"
#include "signlib/text.h"

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QStatusBar>

void TMainForm::LadeDieBilder()
{
    if (signlib::Trim(m_library.CurrentGroupDir).empty())
        return;
    ++m_galleryBuilds;
    ScrollBox1->setPosition(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FreeThumbnails();
    m_library.FindPictureFiles(m_library.CurrentGroupDir, ".jpg");
    const int n = int(m_library.PictureFiles.size());
    const gallery::GalleryGrid grid = gallery::ComputeGrid(n, ScrollBox1->clientWidth());
    const QRgb frameColor = palette().color(QPalette::Dark).rgb();
    if (n > 0) {
        ProgressBar1->show();
        Thumbnails.assign(std::size_t(n), nullptr);
        ProgressBar1->setMaximum(n);
        for (int i = 0; i < n; ++i) {
            auto *tile = new gallery::ThumbnailControl(ScrollBox1->content());
            Thumbnails[std::size_t(i)] = tile;
            tile->setTag(i);
            tile->resize(gallery::TileSize, gallery::TileSize);
            tile->move(gallery::TilePosition(i, grid.columns));
            connect(tile, &gallery::ThumbnailControl::mousePressed, this,
                    [this](gallery::ThumbnailControl *sender, Qt::MouseButton button) {
                        try {
                            ThumbnailMouseDown(sender, button);
                        } catch (const signlib::PlatformError &error) {
                            platform::ShowErrorBox(this, QString::fromUtf8(error.what()));
                        }
                    });
            gallery::DrawThumbnail(m_library.PictureFiles[std::size_t(i)], gallery::TileSize,
                                   tile->picture(), frameColor, *ScratchPicture, *ScaledBitmap);
            tile->show();
            ProgressBar1->setValue(i + 1);
            // Nothing else is handled during a build, so the bar draws itself.
            ProgressBar1->repaint();
        }
        ScrollBox1->setClientWidth(grid.clientWidth);
    }
    ProgressBar1->setValue(0);
    ScrollBox1->setRange(gallery::GalleryScrollRange(grid));
    ProgressBar1->hide();
    QApplication::restoreOverrideCursor();
    StatusBar1->showMessage(QStringLiteral("      %1 %2").arg(n).arg(ComboBox1->currentText()));
}

void TMainForm::FreeThumbnails()
{
    for (gallery::ThumbnailControl *tile : Thumbnails)
        delete tile;
    Thumbnails.clear();
}

void TMainForm::ComboBox1Change()
{
    m_library.SelectGroup(ComboBox1->currentIndex());
    LadeDieBilder();
    if (!Panel1->isHidden())
        ZurueckBtnClick();
    ScrollBox1->resize(outerWidth() - 55, ScrollBox1->height());
    ScrollBox1->setPosition(0);
}
