#include "windowsupport/gallerytiles.h"

#include "gallery/galleryview.h"
#include "gallery/grid.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

int tileOf(mainwindow::TMainForm &form, const std::string &path)
{
    const auto &files = form.library().PictureFiles;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i] == path)
            return i < std::size_t(form.thumbnails().count()) ? int(i) : -1;
    }
    return -1;
}

void clickTile(mainwindow::TMainForm &form, int index, Qt::MouseButton button)
{
    gallery::GalleryView &tiles = form.thumbnails();
    ASSERT_TRUE(index >= 0 && index < tiles.count()) << "no tile " << index;
    const QPoint middle = tiles.tileRect(index).center();
    const QWidget *viewport = form.ScrollBox1->viewport();
    ASSERT_TRUE(tiles.isVisible() && viewport->rect().contains(tiles.mapTo(viewport, middle)))
        << "tile " << index << " is not in sight";
    QTest::mouseClick(&tiles, button, {}, middle);
}

void scrollToTile(mainwindow::TMainForm &form, int index)
{
    const gallery::GalleryView &tiles = form.thumbnails();
    ASSERT_TRUE(index >= 0 && index < tiles.count()) << "no tile " << index;
    const QWidget *viewport = form.ScrollBox1->viewport();
    const QRect tile = tiles.tileRect(index);
    // Bounded by the number of lines the whole gallery has.
    for (int step = 0; step <= form.ScrollBox1->range() / gallery::LineStep + 1; ++step) {
        const QRect shown(tiles.mapTo(viewport, tile.topLeft()), tile.size());
        if (viewport->rect().contains(shown))
            return;
        QTest::keyClick(form.windowHandle(), shown.top() < 0 ? Qt::Key_Up : Qt::Key_Down);
    }
    FAIL() << "tile " << index << " does not come into sight";
}
