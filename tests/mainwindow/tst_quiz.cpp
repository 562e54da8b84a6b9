// The quiz view: opening it from a thumbnail, judging answers, the reveal, its keys and the way
// back to the gallery.
#include "libraryfixture.h"

#include "gallery/thumbnailcontrol.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

const QColor RightColour(198, 255, 198);
const QColor WrongColour(255, 108, 108);

// Group 0 holds signs 101 to 130; the catalogue adds a line without a tab.
class Quiz : public ShownFormTest
{
protected:
    void SetUp() override
    {
        std::string catalogue;
        for (int i = 0; i < 30; ++i) {
            const std::string key = std::to_string(101 + i);
            m_library.AddPicture(0, key + ".jpg", 40 + i, 30 + i);
            catalogue += key + "\tBedeutung " + key + "\r\n";
        }
        catalogue += "Ohne Tabulator\r\n";
        m_library.WriteCatalogue(0, catalogue);
        m_library.AddPicture(1, "1010-69.jpg");
        m_library.WriteCatalogue(1, "1010-69\tNeu\r\n");
        ShowForm();
    }

    gallery::ThumbnailControl *tileOf(const std::string &name)
    {
        const auto &files = form().library().PictureFiles;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files[i] == m_library.PicturePath(0, name))
                return form().thumbnails()[i];
        }
        return nullptr;
    }

    void open(const std::string &name, Qt::MouseButton button = Qt::LeftButton)
    {
        gallery::ThumbnailControl *tile = tileOf(name);
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, button);
    }

    int rowOf(const QString &meaning)
    {
        for (int row = 0; row < form().ListBox1->count(); ++row) {
            if (form().ListBox1->item(row)->text().startsWith(meaning + QLatin1Char('\t')) ||
                form().ListBox1->item(row)->text() == meaning)
                return row;
        }
        return -1;
    }

    void clickRow(int row)
    {
        AnswerListBox *list = form().ListBox1;
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }

    QColor memoColour() { return form().Memo2->palette().color(QPalette::Base); }
};

} // namespace

TEST_F(Quiz, LeftOrRightPressOpensTheQuizWithAFreshResultPanel)
{
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button);
        form().ScrollBox1->setPosition(136);
        const int position = form().ScrollBox1->position();
        open("112.jpg", button);
        EXPECT_TRUE(form().ScrollBox1->isHidden());
        EXPECT_FALSE(form().Panel1->isHidden());
        EXPECT_FALSE(form().Panel2->isHidden());
        EXPECT_FALSE(form().ZurueckBtn->isHidden());
        EXPECT_FALSE(form().ZeigDieAntwortBtn->isHidden());
        EXPECT_TRUE(form().Memo2->isHidden());
        EXPECT_TRUE(form().RichtigImage->isHidden());
        EXPECT_TRUE(form().FalschImage->isHidden());
        EXPECT_EQ(form().Panel2->caption(), QStringLiteral("?"));
        EXPECT_EQ(form().Image1->size(), QSize(51, 41));
        EXPECT_EQ(form().Label1->text(),
                  QStringLiteral("Was bedeutet dieses Schild (Zeichen 112) ?"));
        EXPECT_EQ(form().ListBox1->count(), 31);
        EXPECT_TRUE(form().ListBox1->selectedItems().isEmpty());
        const int right = rowOf(QStringLiteral("Bedeutung 112"));
        const int top = form().ListBox1->topIndex();
        EXPECT_GE(right, top);
        EXPECT_LT(right, top + (form().ListBox1->height() / 20));
        EXPECT_EQ(form().savedScrollPos(), position);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form(),
                        Qt::Key_Backspace);
        ASSERT_FALSE(form().ScrollBox1->isHidden());
        EXPECT_EQ(form().ScrollBox1->position(), position);
    }
}

TEST_F(Quiz, MiddlePressChangesNothingOnScreen)
{
    open("105.jpg", Qt::MiddleButton);
    EXPECT_FALSE(form().ScrollBox1->isHidden());
    EXPECT_TRUE(form().Panel1->isHidden());
    EXPECT_EQ(form().library().CurrentPictureName, "105.jpg");
}

TEST_F(Quiz, AnswersAreJudgedRightOrWrong)
{
    open("103.jpg");
    struct Case
    {
        const char *meaning;
        bool right;
    };
    for (const Case &c : {Case{"Bedeutung 110", false}, Case{"Bedeutung 103", true},
                          Case{"Bedeutung 101", false}}) {
        SCOPED_TRACE(c.meaning);
        clickRow(rowOf(QLatin1String(c.meaning)));
        EXPECT_FALSE(form().Memo2->isHidden());
        EXPECT_EQ(form().Memo2->toPlainText(), QLatin1String(c.meaning));
        EXPECT_EQ(memoColour(), c.right ? RightColour : WrongColour);
        EXPECT_EQ(form().RichtigImage->isHidden(), !c.right);
        EXPECT_EQ(form().FalschImage->isHidden(), c.right);
        EXPECT_TRUE(form().Panel2->caption().isEmpty());
        EXPECT_EQ(form().Memo2->height(), 30);
        EXPECT_EQ(form().RichtigImage->y(), 41);
        EXPECT_EQ(form().FalschImage->y(), 41);
    }
}

TEST_F(Quiz, LineWithoutTabOnlyClearsThePictures)
{
    open("103.jpg");
    clickRow(rowOf(QStringLiteral("Ohne Tabulator")));
    EXPECT_TRUE(form().Panel2->caption().isEmpty());
    EXPECT_TRUE(form().Memo2->isHidden());
    clickRow(rowOf(QStringLiteral("Bedeutung 104")));
    clickRow(rowOf(QStringLiteral("Ohne Tabulator")));
    EXPECT_TRUE(form().FalschImage->isHidden());
    EXPECT_FALSE(form().Memo2->isHidden());
    EXPECT_EQ(memoColour(), WrongColour);
}

TEST_F(Quiz, TheResultBoxGrowsWithTheMeaningsLines)
{
    // The width at which the box wraps, measured once it shows.
    open("101.jpg");
    clickRow(0);
    const QFontMetrics metrics(form().Memo2->font());
    const int width =
        form().Memo2->viewport()->width() - 2 * int(form().Memo2->document()->documentMargin());
    QTest::mouseClick(form().ZurueckBtn, Qt::LeftButton);

    // Words added until the text is half a line longer than lines - 1 full lines.
    auto meaningOfLines = [&](int lines) {
        std::string text;
        for (int word = 0; metrics.horizontalAdvance(QString::fromStdString(text)) <
                           width * (lines - 1) + width / 2;
             ++word)
            text += (word ? " Wort" : "Wort") + std::to_string(word);
        return text;
    };
    std::string catalogue;
    for (int lines = 1; lines <= 4; ++lines)
        catalogue += "9" + std::to_string(lines) + "\t" + meaningOfLines(lines) + "\r\n";
    m_library.WriteCatalogue(0, catalogue);
    open("101.jpg");
    struct Case
    {
        int lines;
        int height;
    };
    for (const Case &c : {Case{2, 50}, Case{1, 30}, Case{3, 70}, Case{4, 70}}) {
        SCOPED_TRACE(c.lines);
        clickRow(c.lines - 1);
        EXPECT_EQ(form().memoDisplayLines(), c.lines);
        EXPECT_EQ(form().Memo2->height(), c.height) << "four lines keep the last height";
        EXPECT_EQ(form().FalschImage->y(), 1 + c.height + 10);
    }
}

TEST_F(Quiz, RevealSelectsAndJudgesTheRightLine)
{
    open("120.jpg");
    QTest::mouseClick(form().ZeigDieAntwortBtn, Qt::LeftButton);
    const int right = rowOf(QStringLiteral("Bedeutung 120"));
    EXPECT_EQ(form().ListBox1->currentRow(), right);
    EXPECT_TRUE(form().ListBox1->item(right)->isSelected());
    EXPECT_EQ(memoColour(), RightColour);
    EXPECT_FALSE(form().RichtigImage->isHidden());
}

TEST_F(Quiz, RevealDoesNothingWithoutARightLine)
{
    m_library.WriteCatalogue(0, "999\tAnderes\r\n");
    open("120.jpg");
    QTest::mouseClick(form().ZeigDieAntwortBtn, Qt::LeftButton);
    EXPECT_TRUE(form().ListBox1->selectedItems().isEmpty());
    EXPECT_TRUE(form().Memo2->isHidden());
    EXPECT_EQ(form().Panel2->caption(), QStringLiteral("?"));
}

TEST_F(Quiz, EnterRevealsFromWhereverTheFocusIs)
{
    for (QWidget *focus : std::initializer_list<QWidget *>{form().ListBox1, form().ComboBox1,
                                                           form().HilfeBtn, form().ZurueckBtn}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        open("107.jpg");
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(form().ListBox1->currentRow(), rowOf(QStringLiteral("Bedeutung 107")));
        EXPECT_EQ(memoColour(), RightColour);
        EXPECT_EQ(QApplication::focusWidget(), form().ZeigDieAntwortBtn);
        QTest::mouseClick(form().ZurueckBtn, Qt::LeftButton);
    }
}

TEST_F(Quiz, SpaceMovesTheFocusToTheRevealButtonAndThenPressesIt)
{
    open("107.jpg");
    form().ListBox1->setFocus();
    QTest::keyClick(form().ListBox1, Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), form().ZeigDieAntwortBtn);
    EXPECT_TRUE(form().Memo2->isHidden());
    QTest::keyClick(form().ZeigDieAntwortBtn, Qt::Key_Space);
    EXPECT_EQ(memoColour(), RightColour);
}

TEST_F(Quiz, ArrowsAndTypeAheadSelectAndJudgeOnceTheListHasTheFocus)
{
    open("101.jpg");
    // With no control focused the form gets the first key, which does nothing there.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    QTest::keyClick(&form(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), form().ListBox1);
    EXPECT_TRUE(form().ListBox1->selectedItems().isEmpty());
    QTest::keyClick(form().ListBox1, Qt::Key_Down);
    EXPECT_EQ(form().ListBox1->currentRow(), 0);
    EXPECT_EQ(form().Memo2->toPlainText(),
              form().ListBox1->item(0)->text().section(QLatin1Char('\t'), 0, 0));
    QTest::keyClick(form().ListBox1, Qt::Key_Down);
    EXPECT_EQ(form().ListBox1->currentRow(), 1);
    QTest::keyClick(form().ListBox1, Qt::Key_O);
    EXPECT_EQ(form().ListBox1->currentRow(), rowOf(QStringLiteral("Ohne Tabulator")));
}

TEST_F(Quiz, WaysBackReturnToTheRememberedPosition)
{
    auto viaBackButton = [&] {
        QTest::mouseClick(form().ZurueckBtn, Qt::LeftButton);
    };
    auto viaPicture = [&] {
        QTest::mouseClick(form().Image1, Qt::LeftButton, {}, QPoint(3, 3));
    };
    auto viaPanel = [&] {
        QTest::mouseClick(form().Panel1, Qt::LeftButton, {}, QPoint(30, 100));
    };
    auto viaBackspace = [&] {
        QTest::keyClick(form().ListBox1, Qt::Key_Backspace);
    };
    for (const auto &leave :
         std::vector<std::function<void()>>{viaBackButton, viaPicture, viaPanel, viaBackspace}) {
        form().ScrollBox1->setPosition(272);
        const int position = form().ScrollBox1->position();
        ASSERT_GT(position, 0);
        open("128.jpg");
        form().ListBox1->setFocus();
        leave();
        EXPECT_FALSE(form().ScrollBox1->isHidden());
        EXPECT_TRUE(form().Panel1->isHidden());
        EXPECT_TRUE(form().Panel2->isHidden());
        EXPECT_TRUE(form().ZurueckBtn->isHidden());
        EXPECT_EQ(form().ScrollBox1->position(), position);
    }
}

TEST_F(Quiz, SwitchingTheGroupLeavesTheQuizForTheNewGroupsTop)
{
    open("128.jpg");
    form().ComboBox1->setCurrentIndex(1);
    Q_EMIT form().ComboBox1->activated(1);
    EXPECT_FALSE(form().ScrollBox1->isHidden());
    EXPECT_TRUE(form().Panel1->isHidden());
    EXPECT_EQ(form().thumbnails().size(), 1u);
    EXPECT_EQ(form().ScrollBox1->position(), 0);
}

// The quiz view does not open with the sign shown before, which could be answered as if it
// were the one pressed: the error shows over the gallery, which stays.
TEST_F(Quiz, DeletedPictureShowsItsErrorOverTheGallery)
{
    open("104.jpg");
    QTest::mouseClick(form().ZurueckBtn, Qt::LeftButton);
    form().ScrollBox1->setPosition(136);
    std::filesystem::remove(m_library.PicturePath(0, "109.jpg"));
    gallery::ThumbnailControl *tile = tileOf("109.jpg");
    ASSERT_NE(tile, nullptr);
    std::string message;
    AnswerNextMessageBox(Qt::Key_Return, &message);
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(message,
              "Datei " + m_library.PicturePath(0, "109.jpg") + " kann nicht geöffnet werden.");
    EXPECT_FALSE(form().ScrollBox1->isHidden());
    EXPECT_EQ(form().ScrollBox1->position(), 136);
    EXPECT_TRUE(form().Panel1->isHidden());
    EXPECT_TRUE(form().ZurueckBtn->isHidden());
    EXPECT_EQ(form().library().CurrentPictureName, "104.jpg");
}

TEST_F(Quiz, MissingCatalogueEndsTheProgramWithItsMessage)
{
    std::filesystem::remove(m_library.GroupDir(0) + "/text.txt");
    std::string message;
    AnswerNextMessageBox(Qt::Key_Return, &message);
    open("102.jpg", Qt::MiddleButton);
    EXPECT_EQ(message, "Datei: " + m_library.GroupDir(0) +
                           "/text.txt\nist nicht vorhanden!\n\t\tDas Programm wird beendet.");
    EXPECT_FALSE(form().isVisible());
}
