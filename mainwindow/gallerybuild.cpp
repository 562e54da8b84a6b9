#include "mainwindow/mainform.h"

#include "gallery/grid.h"
#include "gallery/thumbnail.h"
#include "gallery/thumbnailcache.h"
#include "gallery/thumbnailcontrol.h"
#include "mainwindow/controls.h"
#include "platform/displaytext.h"
#include "platform/errorbox.h"
#include "signlib/platformerror.h"
#include "signlib/text.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <utility>

namespace mainwindow {

namespace {

// Progress is drawn at most this often: more would not be seen, and a rebuild from finished
// tiles would spend most of its time drawing the bar.
constexpr qint64 ProgressRepaintMs = 15;

} // namespace

void TMainForm::LadeDieBilder()
{
    if (!showsReviewGroup() && signlib::trim(m_library.CurrentGroupDir).empty())
        return;
    ++m_galleryBuilds;
    ScrollBox1->setPosition(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The controls of the last build serve the new one, index for index: a relayout then
    // creates and destroys no widget. Those left over go as FreeThumbnails would take them.
    std::vector<gallery::ThumbnailControl *> reusable = std::exchange(Thumbnails, {});
    const bool listed = listGallery();
    const int n = int(m_library.PictureFiles.size());
    const gallery::GalleryGrid grid = gallery::computeGrid(n, ScrollBox1->clientWidth());
    const QRgb frameColor = palette().color(QPalette::Dark).rgb();
    for (std::size_t i = std::size_t(n); i < reusable.size(); ++i)
        delete reusable[i];
    reusable.resize(std::min(reusable.size(), std::size_t(n)));
    if (n > 0) {
        ProgressBar1->show();
        Thumbnails.assign(std::size_t(n), nullptr);
        ProgressBar1->setMaximum(n);
        const auto newThumbnail = [this] {
            auto *tile = new gallery::ThumbnailControl(ScrollBox1->content());
            tile->resize(gallery::TileSize, gallery::TileSize);
            connect(tile, &gallery::ThumbnailControl::mousePressed, this,
                    [this](gallery::ThumbnailControl *sender, Qt::MouseButton button) {
                        try {
                            ThumbnailMouseDown(sender, button);
                        } catch (const signlib::PlatformError &error) {
                            platform::showErrorBox(this, QString::fromUtf8(error.what()));
                        }
                    });
            return tile;
        };
        QElapsedTimer sinceRepaint;
        sinceRepaint.start();
        const auto addTile = [&](int i, const QImage &picture) {
            gallery::ThumbnailControl *tile =
                std::size_t(i) < reusable.size() ? reusable[std::size_t(i)] : newThumbnail();
            Thumbnails[std::size_t(i)] = tile;
            tile->setTag(i);
            // Named by position: the sign's number would give the answer away.
            tile->setAccessibleName(QStringLiteral("Schild %1 von %2").arg(i + 1).arg(n));
            tile->move(gallery::tilePosition(i, grid.columns));
            tile->setPicture(picture);
            showLearningHint(tile, m_library.PictureFiles[std::size_t(i)]);
            tile->show();
            // Nothing else is handled during a build, so the bar draws itself.
            if (sinceRepaint.elapsed() >= ProgressRepaintMs) {
                ProgressBar1->setValue(i + 1);
                ProgressBar1->repaint();
                sinceRepaint.restart();
            }
        };
        m_thumbnailCache.makeTiles(m_library.PictureFiles,
                                   {gallery::TileSize, frameColor, devicePixelRatioF()}, addTile);
        // The full bar is drawn before it goes, however soon after the last drawing it comes.
        if (ProgressBar1->value() != n) {
            ProgressBar1->setValue(n);
            ProgressBar1->repaint();
        }
        ScrollBox1->setClientWidth(grid.clientWidth);
    }
    ScrollBox1->setRange(gallery::galleryScrollRange(grid));
    // Reset once hidden: a shown bar would draw itself empty at once.
    ProgressBar1->hide();
    ProgressBar1->setValue(0);
    QApplication::restoreOverrideCursor();
    StatusBar1->showMessage(QStringLiteral("      %1 %2").arg(n).arg(ComboBox1->currentText()));
    // An empty gallery of a folder that cannot be read would pass for an empty group. Said once
    // per choice of the group, not at every relayout; the gallery stays and the program goes on.
    if (listed) {
        m_unreadableReported.clear();
    } else if (m_unreadableReported != m_library.CurrentGroupDir) {
        m_unreadableReported = m_library.CurrentGroupDir;
        platform::showErrorBox(this, platform::displayText(signlib::unreadableFolderMessage(
                                         m_library.CurrentGroupDir)));
    }
}

// The window moved to a screen of another pixel density: the tiles are drawn again for it,
// nothing else of the gallery changes.
void TMainForm::redrawTilesForScreen()
{
    const qreal ratio = devicePixelRatioF();
    if (Thumbnails.empty() || ratio == m_thumbnailCache.lastLook().devicePixelRatio)
        return;
    const QRgb frameColor = palette().color(QPalette::Dark).rgb();
    m_thumbnailCache.makeTiles(m_library.PictureFiles, {gallery::TileSize, frameColor, ratio},
                               [this](int i, const QImage &picture) {
                                   if (std::size_t(i) < Thumbnails.size())
                                       Thumbnails[std::size_t(i)]->setPicture(picture);
                               });
}

void TMainForm::FreeThumbnails()
{
    for (gallery::ThumbnailControl *tile : Thumbnails)
        delete tile;
    Thumbnails.clear();
}

void TMainForm::ComboBox1Change()
{
    m_unreadableReported.clear();
    m_library.SelectGroup(ComboBox1->currentIndex());
    LadeDieBilder();
    if (!Panel1->isHidden())
        ZurueckBtnClick();
    ScrollBox1->resize(outerWidth() - 55, ScrollBox1->height());
    ScrollBox1->setPosition(0);
}

} // namespace mainwindow
