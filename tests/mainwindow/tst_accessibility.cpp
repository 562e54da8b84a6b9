// What a screen reader reads: every control a user works with has a name that says what it
// does, and nothing read aloud gives the right answer away.
#include "windowsupport/gallerytiles.h"
#include "windowsupport/libraryfixture.h"

#include "gallery/galleryview.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"

#include <QAccessible>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Asks Qt for the object's accessible interface and returns an empty string when there is none, so
// a control without one fails the name comparison instead of crashing.
QString AccessibleName(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    return interface ? interface->text(QAccessible::Name) : QString();
}

// Each test starts on a shown window whose current group holds two signs, keys 101 and 102.
class Accessibility : public ShownFormTest
{
protected:
    void SetUp() override
    {
        // Catalogue rows are a key, a tab and the meaning, separated by CRLF; the tests below
        // check that only the meaning part is ever read aloud.
        showFormWith({"101.jpg", "102.jpg"}, "101\tGefahrstelle\r\n102\tKreuzung\r\n");
    }
};

} // namespace

TEST_F(Accessibility, ControlsHaveNamesThatSayWhatTheyDo)
{
    // Each pair is a control and the exact name a screen reader must read; on a mismatch the
    // control's object name is streamed so the failure says which one.
    const std::pair<QWidget *, const char *> names[] = {
        {form().ZeigDieAntwortBtn, "Zeig mir die richtige Antwort"},
        {form().ZurueckBtn, "Zurück zur Übersicht"},
        {form().HilfeBtn, "Hilfe"},
        {form().ListBox1, "Antworten"},
        {form().ScrollBox1, "Übersicht der Verkehrsschilder"},
    };
    for (const auto &[control, name] : names)
        EXPECT_EQ(AccessibleName(control).toStdString(), name)
            << control->objectName().toStdString();
    // The gallery is one widget whose tiles are its accessible children; with two pictures, child
    // index 1 reads "Schild 2 von 2", so the spoken numbering starts at one.
    QAccessibleInterface *gallery = QAccessible::queryAccessibleInterface(&form().thumbnails());
    ASSERT_NE(gallery, nullptr);
    ASSERT_EQ(gallery->childCount(), 2);
    EXPECT_EQ(gallery->child(1)->text(QAccessible::Name).toStdString(), "Schild 2 von 2");
    // The group selector reads the group it shows.
    EXPECT_EQ(AccessibleName(form().ComboBox1).toStdString(),
              "Allgemeine und besondere Gefahrzeichen");
}

TEST_F(Accessibility, AnswersAreReadWithoutTheirKeyAndTheVerdictIsAnnounced)
{
    clickTile(form(), 0);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(form().ListBox1);
    ASSERT_NE(list, nullptr);
    QStringList read;
    for (int i = 0; i < list->childCount(); ++i)
        read << list->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(read.contains(QStringLiteral("Gefahrstelle")));
    EXPECT_TRUE(read.contains(QStringLiteral("Kreuzung")));
    // No read name may hold the tab that separates key from meaning, nor "10", which both keys
    // begin with.
    for (const QString &text : read)
        EXPECT_FALSE(text.contains(QLatin1Char('\t')) || text.contains(QLatin1String("10")))
            << text.toStdString();

    // The quiz picks which picture it shows, so the expected correct meaning is taken from the
    // library's current picture name instead of being assumed.
    const QString shown = form().library().CurrentPictureName == "101.jpg"
                              ? QStringLiteral("Gefahrstelle")
                              : QStringLiteral("Kreuzung");
    QTest::mouseClick(form().ZeigDieAntwortBtn, Qt::LeftButton);
    EXPECT_EQ(AccessibleName(form().Memo2), QStringLiteral("Richtig: ") + shown);
    // With two answers, stepping down from row 0 or up from any other row selects the other
    // answer, and the verdict must then start with "Falsch: ".
    form().ListBox1->setFocus();
    QTest::keyClick(form().ListBox1,
                    form().ListBox1->currentRow() == 0 ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_TRUE(AccessibleName(form().Memo2).startsWith(QStringLiteral("Falsch: ")));
}
