#include "windowsupport/libraryfixture.h"

#include "signlib/signlibrary.h"
#include "support/files.h"
#include "support/jpegfiles.h"

#include <QDir>
#include <QTest>

#include <filesystem>

LibraryFixture::LibraryFixture(bool withGroups) : m_previousDir(QDir::currentPath().toStdString())
{
    if (withGroups) {
        std::filesystem::create_directories(GroupDir(0));
        std::filesystem::create_directories(GroupDir(1));
    }
    QDir::setCurrent(QString::fromStdString(m_dir.Path()));
}

LibraryFixture::~LibraryFixture()
{
    QDir::setCurrent(QString::fromStdString(m_previousDir));
}

std::string LibraryFixture::GroupFolder(int group)
{
    return group == 0 ? signlib::DangerSignsFolder : signlib::NewSignsFolder;
}

std::string LibraryFixture::PicturePath(int group, const std::string &name) const
{
    return GroupDir(group) + "/" + name;
}

namespace {

void WritePicture(const std::string &path, int width, int height, QRgb colour)
{
    testsupport::WriteJpeg(
        path, width, height,
        [=](int x, int y) { return x < width / 2 && y < height / 2 ? qRgb(0, 0, 0) : colour; },
        {.quality = 95, .sampling = testsupport::Sampling::Yuv444});
}

} // namespace

void LibraryFixture::AddPicture(int group, const std::string &name, int width, int height,
                                QRgb colour) const
{
    WritePicture(PicturePath(group, name), width, height, colour);
}

void LibraryFixture::WriteCatalogue(int group, const std::string &text) const
{
    testsupport::WriteText(GroupDir(group) + "/text.txt", text);
}

std::string LibraryFixture::FurtherGroupDir(const std::string &group) const
{
    return Base() + signlib::PicturesFolder + "/" + group;
}

void LibraryFixture::AddFurtherPicture(const std::string &group, const std::string &name) const
{
    std::filesystem::create_directories(FurtherGroupDir(group));
    WritePicture(FurtherGroupDir(group) + "/" + name, 60, 50, 0xff3366cc);
}

void LibraryFixture::WriteFurtherCatalogue(const std::string &group, const std::string &text) const
{
    std::filesystem::create_directories(FurtherGroupDir(group));
    testsupport::WriteText(FurtherGroupDir(group) + "/text.txt", text);
}

void LibraryFixture::WriteSettings(const std::string &text) const
{
    testsupport::WriteText(Base() + "Lotsmar.ini", text);
}

std::string LibraryFixture::ReadSettings() const
{
    return testsupport::ReadText(Base() + "Lotsmar.ini");
}

void ShowUntilFirstPaint(mainwindow::TMainForm &form)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.firstPaintDone(); }));
}

void ShownFormTest::ShowForm()
{
    m_form = std::make_unique<mainwindow::TMainForm>();
    ShowUntilFirstPaint(*m_form);
}

void ShownFormTest::ShowFormWith(const std::vector<std::string> &pictures,
                                 const std::string &catalogue)
{
    for (const std::string &picture : pictures)
        m_library.AddPicture(0, picture);
    m_library.WriteCatalogue(0, catalogue);
    m_library.AddPicture(1, "1.jpg");
    m_library.WriteCatalogue(1, "1\tEins\r\n");
    ShowForm();
}
