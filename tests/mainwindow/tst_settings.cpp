// The settings file: the window size and group read at start and written at the end, and the
// start-up's check of the library.
#include "windowsupport/libraryfixture.h"
#include "windowsupport/messageboxes.h"

#include "gallery/galleryview.h"
#include "gallery/thumbnail.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"
#include "platform/profile.h"
#include "signlib/signlibrary.h"
#include "support/jpegfiles.h"
#include "support/rowname.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using mainwindow::TMainForm;

namespace {

void AddGroups(const LibraryFixture &library)
{
    for (const int group : {0, 1}) {
        library.addPicture(group, "101.jpg");
        library.writeCatalogue(group, "101\tEins\r\n");
    }
}

// Every file and folder below folder, by its path relative to it, folders with a trailing "/".
std::vector<std::string> FolderListing(const std::string &folder)
{
    std::vector<std::string> listing;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        listing.push_back(std::filesystem::relative(entry.path(), folder).string() +
                          (entry.is_directory() ? "/" : ""));
    }
    std::sort(listing.begin(), listing.end());
    return listing;
}

} // namespace

TEST(Settings, FirstRunStoresGroupAndSizeInOrder)
{
    LibraryFixture library;
    AddGroups(library);
    {
        TMainForm form;
        showUntilFirstPaint(form);
        EXPECT_EQ(form.outerWidth(), 769);
        EXPECT_EQ(form.outerHeight(), 713);
        EXPECT_EQ(form.iniFileName(), library.base() + "Lotsmar.ini");
    }
    EXPECT_EQ(library.readSettings(), "[Einstellung]\nAuswahl=0\nGroesse=769x713\n");
}

// Extents that the screen and the window's layout decide.
constexpr int Screen = -1;   // the screen's available width or height
constexpr int Smallest = -2; // the least height: three whole rows of the answer list

struct SizeCase
{
    const char *name;
    const char *stored;
    int width;
    int height;
};

class SavedSize : public ::testing::TestWithParam<SizeCase>
{};

// The stored size arrives in the window, limited to the screen and to a height that keeps three
// rows of the answer list; the window opens wholly on the screen and stores the size it opened
// with. The rules of the text and the ranges are
// signlib's (SavedOuterSize there); these rows are the window's part of them.
TEST_P(SavedSize, GivesTheWindowItsOuterSizeOnTheScreen)
{
    const SizeCase &c = GetParam();
    LibraryFixture library;
    AddGroups(library);
    library.writeSettings(std::string("[Einstellung]\nGroesse=") + c.stored + "\n");
    std::string stored;
    {
        TMainForm form;
        showUntilFirstPaint(form);
        ASSERT_EQ(form.thumbnails().count(), 1) << "the start goes on whatever the value";
        const QRect available = form.screen()->availableGeometry();
        EXPECT_EQ(form.outerWidth(), c.width == Screen ? available.width() : c.width);
        if (c.height == Smallest) {
            const mainwindow::AnswerListBox &list = *form.ListBox1;
            EXPECT_EQ(list.height(), 3 * list.itemHeight() + 2 * list.frameWidth());
            const QRect viewport = form.ScrollBox1->viewport()->rect();
            const gallery::GalleryView &tiles = form.thumbnails();
            const QRect tile = tiles.tileRect(0);
            EXPECT_TRUE(viewport.contains(
                QRect(tiles.mapTo(form.ScrollBox1->viewport(), tile.topLeft()), tile.size())));
            EXPECT_TRUE(form.rect().contains(form.ComboBox1->geometry()));
        } else {
            EXPECT_EQ(form.outerHeight(), c.height == Screen ? available.height() : c.height);
        }
        EXPECT_TRUE(available.contains(form.frameGeometry()))
            << "frame " << form.frameGeometry().x() << "," << form.frameGeometry().y() << " "
            << form.frameGeometry().width() << "x" << form.frameGeometry().height();
        stored = std::to_string(form.outerWidth()) + "x" + std::to_string(form.outerHeight());
    }
    EXPECT_EQ(
        platform::GetPrivateProfileString("Einstellung", "Groesse", library.base() + "Lotsmar.ini"),
        stored);
}

INSTANTIATE_TEST_SUITE_P(
    , SavedSize,
    ::testing::Values(SizeCase{"Smaller", "700x600", 700, 600},
                      SizeCase{"TallerThanTheScreen", "780x1234567", 780, Screen},
                      // Out of range: limited before it is applied.
                      SizeCase{"LargestNumbers", "2147483647x99999", Screen, Screen},
                      SizeCase{"Zero", "0x0", 560, Smallest},
                      SizeCase{"Negative", "-50x-50", 560, Smallest},
                      SizeCase{"SmallestHeight", "600x-2147483648", 600, Smallest},
                      // Not two numbers: ignored as if missing.
                      SizeCase{"LetterInTheHeight", "800x60a", 769, 713}),
    [](const ::testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });

struct GroupCase
{
    const char *name;
    const char *stored;
    int selected;
};

class SavedGroup : public ::testing::TestWithParam<GroupCase>
{};

// The stored group arrives in the selector and its gallery is built, or none is. The rules of
// the text and the range are signlib's (SavedGroupIndex there).
TEST_P(SavedGroup, SelectsTheStoredEntry)
{
    const GroupCase &c = GetParam();
    LibraryFixture library;
    AddGroups(library);
    library.addPicture(1, "102.jpg");
    library.writeSettings(std::string("[Einstellung]\nAuswahl=") + c.stored + "\n");
    TMainForm form;
    showUntilFirstPaint(form);
    EXPECT_EQ(form.ComboBox1->currentIndex(), c.selected);
    const int tiles = c.selected < 0 ? 0 : c.selected == 0 ? 1 : 2;
    EXPECT_EQ(form.thumbnails().count(), tiles);
    EXPECT_EQ(form.StatusBar1->currentMessage().isEmpty(), c.selected < 0);
}

INSTANTIATE_TEST_SUITE_P(, SavedGroup,
                         // Blanks around the value are the file's, not the value's.
                         ::testing::Values(GroupCase{"SecondWithBlanks", " 1 ", 1},
                                           GroupCase{"None", "-1", -1}),
                         [](const ::testing::TestParamInfo<GroupCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Settings, NoGroupSelectedIsStoredAndPickingOneBuildsItsGallery)
{
    LibraryFixture library;
    AddGroups(library);
    library.writeSettings("[Einstellung]\nAuswahl=-1\nGroesse=800x700\n");
    {
        TMainForm form;
        showUntilFirstPaint(form);
        EXPECT_TRUE(form.thumbnails().empty());
        form.ComboBox1->setCurrentIndex(1);
        Q_EMIT form.ComboBox1->activated(1);
        EXPECT_EQ(form.thumbnails().count(), 1);
        form.ComboBox1->setCurrentIndex(-1);
    }
    EXPECT_EQ(library.readSettings(), "[Einstellung]\nAuswahl=-1\nGroesse=800x700\n");
}

TEST(Settings, OtherContentOfTheFileIsKept)
{
    LibraryFixture library;
    AddGroups(library);
    library.writeSettings("; Lotsmar\n[Andere]\nA=1\n\n[Einstellung]\nGroesse=700x600\n"
                          "Auswahl=1\n\n[Zuletzt]\nB=2\n");
    {
        TMainForm form;
        showUntilFirstPaint(form);
        form.resize(form.width() + 10, form.height());
    }
    EXPECT_EQ(library.readSettings(), "; Lotsmar\n[Andere]\nA=1\n\n[Einstellung]\nGroesse=710x600\n"
                                      "Auswahl=1\n\n[Zuletzt]\nB=2\n");
}

struct MissingFolderRow
{
    std::string name;
    std::vector<int> present;
    int reported;
};

class MissingGroupFolder : public ::testing::TestWithParam<MissingFolderRow>
{};

TEST_P(MissingGroupFolder, EndsTheStartWithTheFirstMissingFolder)
{
    const MissingFolderRow &row = GetParam();
    LibraryFixture library(false);
    for (const int group : row.present)
        std::filesystem::create_directories(library.groupDir(group));
    library.writeSettings("[Einstellung]\nAuswahl=1\n");
    std::string message;
    answerNextMessageBox(Qt::Key_Return, &message);
    {
        TMainForm form;
        EXPECT_TRUE(form.startupFailed());
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(message, "Verzeichnis: " + library.groupDir(row.reported) +
                           "/\nist nicht vorhanden!\n\t\tDas Programm wird beendet.");
    EXPECT_EQ(library.readSettings(), "[Einstellung]\nAuswahl=1\n") << "nothing is stored";
}

// The new signs' folder is looked for first.
INSTANTIATE_TEST_SUITE_P(Rows, MissingGroupFolder,
                         ::testing::Values(MissingFolderRow{"Neither", {}, 1},
                                           MissingFolderRow{"OnlyDangerSigns", {0}, 1},
                                           MissingFolderRow{"OnlyNewSigns", {1}, 0}),
                         testsupport::rowName<MissingFolderRow>);

// A settings file that is a folder cannot be read or written: the window opens as designed, and
// at the end the folder and what it holds stay as they were, nothing is written beside it, and
// the run ends without a message.
TEST(Settings, AFolderInPlaceOfTheFileStaysAsItWasAndTheRunEndsNormally)
{
    LibraryFixture library;
    AddGroups(library);
    const std::string folder = library.base() + "Lotsmar.ini";
    std::filesystem::create_directory(folder);
    testsupport::writeText(folder + "/Auswahl", "1");
    const std::vector<std::string> before = FolderListing(library.base());
    // Answers any message box, so that one fails the test instead of blocking it.
    std::vector<std::string> messages;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&messages] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            messages.push_back(box->text().toStdString());
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    watch.start(10);
    {
        TMainForm form;
        showUntilFirstPaint(form);
        EXPECT_EQ(form.ComboBox1->currentIndex(), 0);
        EXPECT_EQ(form.thumbnails().count(), 1);
        EXPECT_EQ(form.outerWidth(), 769);
        EXPECT_EQ(form.outerHeight(), 713);
    }
    EXPECT_EQ(messages, std::vector<std::string>());
    EXPECT_EQ(FolderListing(library.base()), before);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(testsupport::readText(folder + "/Auswahl"), "1");
}

// A working folder far longer than the system's path limit: the program starts, runs and
// keeps its settings there.
TEST(Settings, AVeryLongWorkingFolderStillRuns)
{
    testsupport::TempDir root;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(root.path())));
    const std::string part(200, 'v');
    int depth = 0;
    for (; depth < 25; ++depth) {
        ASSERT_EQ(::mkdir(part.c_str(), 0700), 0);
        ASSERT_EQ(::chdir(part.c_str()), 0);
    }
    for (const std::string group : {signlib::DangerSignsFolder, signlib::NewSignsFolder}) {
        std::filesystem::create_directories(group);
        testsupport::writeText(group + "/text.txt", "1\tEins\r\n");
    }
    testsupport::writeJpeg(std::string(signlib::DangerSignsFolder) + "/1.jpg", 30, 30,
                           [](int, int) { return 0xff808080; });
    {
        TMainForm form;
        EXPECT_FALSE(form.startupFailed());
        showUntilFirstPaint(form);
        EXPECT_EQ(form.thumbnails().count(), 1);
    }
    // Leave and remove the deep folders one by one: their full names are too long for one call.
    EXPECT_TRUE(std::filesystem::exists("Lotsmar.ini"));
    std::filesystem::remove("Lotsmar.ini");
    std::filesystem::remove_all("Bilder");
    for (; depth > 0; --depth) {
        ASSERT_EQ(::chdir(".."), 0);
        ASSERT_EQ(::rmdir(part.c_str()), 0);
    }
    QDir::setCurrent(previous);
}
