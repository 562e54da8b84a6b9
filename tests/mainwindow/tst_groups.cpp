// Further groups: folders under Bilder/ besides the two groups that hold a catalogue. They are
// listed after the two and before "Wiederholen", chosen like them and stored like them.
#include "windowsupport/gallerytiles.h"
#include "windowsupport/libraryfixture.h"

#include "gallery/galleryview.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"
#include "support/files.h"
#include "support/jpegfiles.h"
#include "support/rowname.h"
#include "windowsupport/groupselector.h"
#include "windowsupport/messageboxes.h"

#include <QAccessible>
#include <QComboBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using mainwindow::AnswerListBox;
using mainwindow::TMainForm;

namespace {

// Named once because the same group name is checked twice: among the combo box entries and in the
// status line after that group is picked.
const QString Uebungen = QStringLiteral("Übungen");

// The two groups, two further groups with pictures, one with a catalogue only, and folders and
// a file that are no groups.
void fillLibrary(const LibraryFixture &library)
{
    // Groups 0 and 1 are the two groups with a catalogue. Each gets one picture, so when either is
    // selected the status line shows a count of 1.
    library.addPicture(0, "101.jpg");
    library.writeCatalogue(0, "101\tGefahrstelle\r\n");
    library.addPicture(1, "1010-69.jpg");
    library.writeCatalogue(1, "1010-69\tNeu\r\n");

    // The pictures are created out of name order. The gallery test expects 205, 206, 209-20, so
    // the order shown comes from the program, not from the order the files were written.
    for (const char *key : {"209-20", "206", "205"})
        library.addFurtherPicture("Vorschriftzeichen", std::string(key) + ".jpg");
    library.writeFurtherCatalogue("Vorschriftzeichen",
                                  "205\tVorfahrt gew\xE4hren.\r\n206\tHalt. Vorfahrt gew\xE4hren."
                                  "\r\n209-20\tVorgeschriebene Fahrtrichtung rechts\r\n");
    library.addFurtherPicture("Richtzeichen", "306.jpg");
    library.writeFurtherCatalogue("Richtzeichen", "306\tVorfahrtstraße\r\n");
    // An empty catalogue and no pictures: Übungen is still listed as a group, and selecting it
    // shows an empty gallery with a count of 0.
    library.writeFurtherCatalogue("Übungen", "");

    // None of the next three is listed: a hidden folder with a catalogue, a folder with a picture
    // but no catalogue, and a plain file written where a group folder would be.
    library.writeFurtherCatalogue(".versteckt", "1\tEins\r\n");
    library.addFurtherPicture("Entwurf", "1.jpg");
    testsupport::writeText(library.furtherGroupDir("Zusatzzeichen"), "1\tEins\r\n");
}

// Returns an empty string when Qt has no accessible interface for the object, so the name
// comparison fails instead of dereferencing null.
QString accessibleName(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    return interface ? interface->text(QAccessible::Name) : QString();
}

// The library is filled before showForm, so the folders are already there when the form is shown
// and lists its groups.
class FurtherGroups : public ShownFormTest
{
protected:
    void SetUp() override
    {
        fillLibrary(m_library);
        showForm();
    }

    // Finds the answer row by prefix and requires exactly one match. "Vorfahrt gewähren." finds
    // only its own row, because "Halt. Vorfahrt gewähren." does not start with it.
    void clickRow(const QString &meaning)
    {
        AnswerListBox *list = form().ListBox1;
        const QList<QListWidgetItem *> items = list->findItems(meaning, Qt::MatchStartsWith);
        ASSERT_EQ(items.size(), 1) << meaning.toStdString();
        // Scrolling first puts the row's visual rectangle inside the viewport, so the click at its
        // centre lands on that row.
        list->scrollToItem(items.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->indexFromItem(items.front())).center());
    }
};

} // namespace

// Expected order: the two catalogue groups, then the further groups in name order (Richtzeichen,
// Vorschriftzeichen, Übungen), then Wiederholen. The hidden folder, the folder without a catalogue
// and the file are absent.
TEST_F(FurtherGroups, FollowTheTwoGroupsInNameOrder)
{
    QStringList entries;
    for (int i = 0; i < form().ComboBox1->count(); ++i)
        entries << form().ComboBox1->itemText(i);
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("Allgemeine und besondere Gefahrzeichen"),
                           QStringLiteral("Neue Verkehrszeichen seit 2020"),
                           QStringLiteral("Richtzeichen"), QStringLiteral("Vorschriftzeichen"),
                           Uebungen, QStringLiteral("Wiederholen")}));
    // With no stored settings the first entry is selected. The number in the status line is that
    // group's picture count, here 1.
    EXPECT_EQ(form().ComboBox1->currentIndex(), 0);
    EXPECT_EQ(form().StatusBar1->currentMessage(),
              QStringLiteral("      1 Allgemeine und besondere Gefahrzeichen"));
}

TEST_F(FurtherGroups, GalleryAndQuizWorkAsForTheTwoGroups)
{
    // Index 3 is Vorschriftzeichen in the order checked by the test above.
    pickGroup(form(), 3);
    ASSERT_EQ(form().ComboBox1->currentIndex(), 3);
    EXPECT_EQ(form().StatusBar1->currentMessage(), QStringLiteral("      3 Vorschriftzeichen"));
    EXPECT_EQ(accessibleName(form().ComboBox1), QStringLiteral("Vorschriftzeichen"));
    // PictureFiles holds full paths sorted by file name, not in the order the three files were
    // created.
    const std::string dir = m_library.furtherGroupDir("Vorschriftzeichen") + "/";
    EXPECT_EQ(form().library().PictureFiles,
              (std::vector<std::string>{dir + "205.jpg", dir + "206.jpg", dir + "209-20.jpg"}));
    ASSERT_EQ(form().thumbnails().count(), 3);

    // In that sorted order tile 1 is 206.jpg, which is why the question names Zeichen 206.
    clickTile(form(), 1);
    ASSERT_TRUE(form().ScrollBox1->isHidden());
    EXPECT_EQ(form().Label1->text(), QStringLiteral("Was bedeutet dieses Schild (Zeichen 206) ?"));
    // One answer row for each of the three entries in this group's catalogue.
    ASSERT_EQ(form().ListBox1->count(), 3);

    // A wrong answer first shows the Falsch badge and echoes its meaning in Memo2. The right
    // answer then shows Richtig and hides Falsch again.
    clickRow(QStringLiteral("Vorfahrt gewähren."));
    EXPECT_FALSE(form().FalschImage->isHidden());
    EXPECT_EQ(form().Memo2->toPlainText(), QStringLiteral("Vorfahrt gewähren."));
    clickRow(QStringLiteral("Halt. Vorfahrt gewähren."));
    EXPECT_FALSE(form().RichtigImage->isHidden());
    EXPECT_TRUE(form().FalschImage->isHidden());

    // Going back restores the gallery with the same three tiles and the same status line.
    QTest::mouseClick(form().ZurueckBtn, Qt::LeftButton);
    EXPECT_FALSE(form().ScrollBox1->isHidden());
    EXPECT_EQ(form().thumbnails().count(), 3);
    EXPECT_EQ(form().StatusBar1->currentMessage(), QStringLiteral("      3 Vorschriftzeichen"));

    pickGroup(form(), 4);
    EXPECT_TRUE(form().thumbnails().empty());
    EXPECT_EQ(form().StatusBar1->currentMessage(), QStringLiteral("      0 ") + Uebungen);
}

// A group folder that can no longer be read: a folder without permission for a user, a file in
// its place for anyone.
struct UnreadableGroupRow
{
    // Used only to name the test row.
    std::string name;
    // True: the folder loses all permissions. False: the folder is moved aside and a file takes
    // its path.
    bool byPermission;
};

class UnreadableGroup : public ShownFormTest,
                        public ::testing::WithParamInterface<UnreadableGroupRow>
{
protected:
    void SetUp() override
    {
        fillLibrary(m_library);
        showForm();
    }
};

TEST_P(UnreadableGroup, SaysSoOncePerChoiceAndShowsAnEmptyGallery)
{
    // Richtzeichen is index 2 in the combo box.
    const std::string dir = m_library.furtherGroupDir("Richtzeichen");
    if (GetParam().byPermission) {
        // Root can read a folder with mode 0, so this row would prove nothing when run as root.
        if (::geteuid() == 0)
            GTEST_SKIP() << "permissions do not stop root";
        ASSERT_EQ(::chmod(dir.c_str(), 0), 0);
    } else {
        // The folder is renamed rather than deleted, and a file with catalogue-like content is
        // written at its old path.
        ASSERT_EQ(::rename(dir.c_str(), (dir + ".weg").c_str()), 0);
        testsupport::writeText(dir, "306\tVorfahrtstra\xDF"
                                    "e\r\n");
    }
    // Each take() below is expected to return only the messages shown since the previous take().
    MessageBoxes boxes;
    const std::vector<std::string> message = {"Verzeichnis: " + dir +
                                              " kann nicht gelesen werden."};

    // Exactly one message, an empty gallery, and a count of 0 in the status line.
    pickGroup(form(), 2);
    EXPECT_EQ(boxes.take(), message);
    EXPECT_TRUE(form().thumbnails().empty());
    EXPECT_EQ(form().StatusBar1->currentMessage(), QStringLiteral("      0 Richtzeichen"));

    // A relayout builds the gallery again, and says nothing more.
    const int builds = form().galleryBuilds();
    // Widening the window by 40 pixels forces a relayout. The short wait lets the rebuild run
    // before the counter is read.
    form().resize(form().width() + 40, form().height());
    QTest::qWait(50);
    EXPECT_GT(form().galleryBuilds(), builds);
    EXPECT_TRUE(boxes.take().empty());

    // Another choice of the group says it again; the program goes on all along.
    pickGroup(form(), 3);
    EXPECT_TRUE(boxes.take().empty());
    EXPECT_EQ(form().thumbnails().count(), 3);
    pickGroup(form(), 2);
    EXPECT_EQ(boxes.take(), message);
    EXPECT_TRUE(form().isVisible());
}

// rowName builds each test name from the row's name field.
INSTANTIATE_TEST_SUITE_P(Rows, UnreadableGroup,
                         ::testing::Values(UnreadableGroupRow{"NoPermission", true},
                                           UnreadableGroupRow{"FileInItsPlace", false}),
                         testsupport::rowName<UnreadableGroupRow>);

// The first form lives in its own scope, so it is destroyed and its settings are written before
// they are read back.
TEST(FurtherGroupSettings, ThePickedGroupIsStoredAndSelectedAtTheNextStart)
{
    LibraryFixture library;
    fillLibrary(library);
    {
        TMainForm form;
        showUntilFirstPaint(form);
        pickGroup(form, 2);
        EXPECT_EQ(form.StatusBar1->currentMessage(), QStringLiteral("      1 Richtzeichen"));
    }
    // Auswahl stores the combo index (2, Richtzeichen), and Groesse stores the window size.
    EXPECT_EQ(library.readSettings(), "[Einstellung]\nAuswahl=2\nGroesse=769x713\n");
    TMainForm form;
    showUntilFirstPaint(form);
    EXPECT_EQ(form.ComboBox1->currentIndex(), 2);
    EXPECT_EQ(form.StatusBar1->currentMessage(), QStringLiteral("      1 Richtzeichen"));
}

struct StoredGroupCase
{
    // The text written after Auswahl=.
    const char *stored;
    // The combo index expected after start-up.
    int selected;
    const char *status; // nullptr: none
};

class StoredFurtherGroup : public ::testing::TestWithParam<StoredGroupCase>
{};

// Stored 3, 4 and 5 select those entries. Stored 6 is past the last index (5) and falls back to
// the first entry. Stored -1 leaves nothing selected and the status line empty.
TEST_P(StoredFurtherGroup, SelectsTheEntryOrTheFirstBeyondTheLast)
{
    const StoredGroupCase &c = GetParam();
    LibraryFixture library;
    fillLibrary(library);
    // The settings contain no Groesse line, so only the selection comes from them.
    library.writeSettings(std::string("[Einstellung]\nAuswahl=") + c.stored + "\n");
    TMainForm form;
    showUntilFirstPaint(form);
    EXPECT_EQ(form.ComboBox1->currentIndex(), c.selected);
    EXPECT_EQ(form.StatusBar1->currentMessage(),
              c.status ? QString::fromUtf8(c.status) : QString());
}

INSTANTIATE_TEST_SUITE_P(
    , StoredFurtherGroup,
    ::testing::Values(StoredGroupCase{"3", 3, "      3 Vorschriftzeichen"},
                      StoredGroupCase{"4", 4, "      0 Übungen"},
                      StoredGroupCase{"5", 5, "      0 Wiederholen"},
                      StoredGroupCase{"6", 0, "      1 Allgemeine und besondere Gefahrzeichen"},
                      StoredGroupCase{"-1", -1, nullptr}));
