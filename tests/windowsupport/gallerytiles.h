#pragma once

#include <string>

class TMainForm;
namespace gallery {
class ThumbnailControl;
}

// The window's tile of the picture file at path; nullptr when the gallery shows none for it.
gallery::ThumbnailControl *tileOf(TMainForm &form, const std::string &path);
