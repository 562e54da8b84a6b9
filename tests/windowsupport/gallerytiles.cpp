#include "windowsupport/gallerytiles.h"

#include "mainwindow/mainform.h"

gallery::ThumbnailControl *tileOf(mainwindow::TMainForm &form, const std::string &path)
{
    const auto &files = form.library().PictureFiles;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i] == path)
            return form.thumbnails()[i];
    }
    return nullptr;
}
