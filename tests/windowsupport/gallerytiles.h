#pragma once

#include <string>

namespace mainwindow {
class TMainForm;
}
namespace gallery {
class ThumbnailControl;
}

// The window's tile of the picture file at path; nullptr when the gallery shows none for it.
gallery::ThumbnailControl *tileOf(mainwindow::TMainForm &form, const std::string &path);
