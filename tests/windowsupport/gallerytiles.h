#pragma once

#include <Qt>

#include <string>

namespace mainwindow {
class TMainForm;
}

// The index of the window's tile of the picture file at path; -1 when the gallery shows none for
// it.
int tileOf(mainwindow::TMainForm &form, const std::string &path);

// A click with button on the middle of tile index, where the gallery shows it; a failure of the
// test when the tile is not in sight, where no user could click it.
void clickTile(mainwindow::TMainForm &form, int index, Qt::MouseButton button = Qt::LeftButton);

// Scrolls the gallery with the arrow keys, as a user does, until tile index is wholly in sight.
void scrollToTile(mainwindow::TMainForm &form, int index);
