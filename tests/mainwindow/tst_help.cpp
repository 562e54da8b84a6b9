// The help document on a desktop without a PDF viewer: the help button and F1 in the quiz view
// tell the user which document could not be shown and what it needs, instead of nothing.
#include "windowsupport/gallerytiles.h"
#include "windowsupport/libraryfixture.h"

#include "gallery/galleryview.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"
#include "platform/opendocument.h"
#include "support/files.h"
#include "support/tempdir.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

struct HelpCase
{
    const char *name;
    // How the user asks for help: the help button, or F1 in the quiz view.
    bool byKey;
    // The desktop's opener: absent, or ending with this code (3: no way to open the file; 4:
    // the desktop's own opener failed).
    bool openerInstalled;
    int openerExit;
    bool told;
};

void PrintTo(const HelpCase &row, std::ostream *out)
{
    *out << row.name;
}

// The program as it starts, its document opener watched; the desktop's opener is a script of
// the test's that notes the file and ends as the row says.
class Help : public ShownFormTest, public ::testing::WithParamInterface<HelpCase>
{
protected:
    void SetUp() override
    {
        const HelpCase &row = GetParam();
        m_library.addPicture(0, "101.jpg");
        m_library.writeCatalogue(0, "101\tGefahrstelle\r\n");
        if (row.openerInstalled) {
            m_bin.writeFile("xdg-open",
                            "#!/bin/sh\necho $$ >\"$0.pid\"\nprintf '%s' \"$1\" >\"$0.opened\"\n"
                            "exit " +
                                std::to_string(row.openerExit) + "\n");
            std::filesystem::permissions(m_bin.filePath("xdg-open"), std::filesystem::perms(0755));
        }
        m_path = qgetenv("PATH");
        // Only the test's folder, so that no opener of the machine's runs.
        qputenv("PATH", QByteArray::fromStdString(m_bin.path()));
        platform::watchDocumentOpening();
        showForm();
    }

    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        qputenv("PATH", m_path);
    }

    testsupport::TempDir m_bin;
    QByteArray m_path;
};

} // namespace

TEST_P(Help, SaysWhenNoViewerCanShowTheDocument)
{
    const HelpCase &row = GetParam();
    clickTile(form(), tileOf(form(), m_library.picturePath(0, "101.jpg")));
    ASSERT_TRUE(form().ScrollBox1->isHidden());
    if (row.byKey)
        QTest::keyClick(form().windowHandle(), Qt::Key_F1);
    else
        QTest::mouseClick(form().HilfeBtn, Qt::LeftButton);

    const std::string document = m_library.base() + "Lotsmar-Hilfe.pdf";
    const auto box = [] {
        return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    };
    if (row.openerInstalled) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return std::filesystem::exists(m_bin.filePath("xdg-open.opened")); }, 10000));
        EXPECT_EQ(testsupport::readText(m_bin.filePath("xdg-open.opened")), document);
    }
    if (row.told) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return box() != nullptr; }, 10000));
        const std::string text = box()->text().toStdString();
        EXPECT_NE(text.find(document), std::string::npos) << text;
        EXPECT_NE(text.find("PDF"), std::string::npos) << text;
        // The quiz stays, and goes on once the box is closed.
        EXPECT_TRUE(form().ScrollBox1->isHidden());
        QTest::keyClick(box(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return box() == nullptr; }));
    } else {
        // Once the opener has ended and the program has heard of it, a box would show.
        const std::string pid = testsupport::readText(m_bin.filePath("xdg-open.pid"));
        const std::string process = "/proc/" + pid.substr(0, pid.find('\n'));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !std::filesystem::exists(process); }, 10000));
        QTest::qWait(100);
        EXPECT_EQ(box(), nullptr);
    }
    EXPECT_TRUE(form().ScrollBox1->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    , Help,
    ::testing::Values(HelpCase{"ButtonWithAViewer", false, true, 0, false},
                      HelpCase{"ButtonWithoutAViewer", false, true, 3, true},
                      HelpCase{"KeyWithoutAViewer", true, true, 3, true},
                      HelpCase{"KeyWhenTheDesktopsOpenerFails", true, true, 4, true},
                      HelpCase{"ButtonWithoutAnOpener", false, false, 0, true}),
    [](const ::testing::TestParamInfo<HelpCase> &info) { return std::string(info.param.name); });
