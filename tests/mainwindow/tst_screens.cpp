// The window on the screen that the run was started with (a laptop's, a scaled desktop's): it
// opens on the screen, and every answer of the quiz can be reached and clicked.
#include "windowsupport/gallerytiles.h"
#include "windowsupport/libraryfixture.h"
#include "windowsupport/wheel.h"

#include "gallery/galleryview.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"
#include "mainwindow/quizarea.h"

#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

using mainwindow::TMainForm;

namespace {

// A click as the window system delivers it: to the control that lies at that point of the
// window, so it reaches only a control that the user sees there.
void ClickAt(QWidget *control, QPoint at)
{
    QWidget *window = control->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, control->mapTo(window, at));
}

// The window's rows in which the quiz view's panels are seen.
int SeenTop(TMainForm &form)
{
    return form.quizArea()->mapTo(&form, QPoint()).y();
}

int SeenBottom(TMainForm &form)
{
    QWidget *viewport = form.quizArea()->viewport();
    return viewport->mapTo(&form, QPoint(0, viewport->height())).y();
}

// How the window came to its size: as it opened, or made as low and narrow as it goes by the
// user.
enum class Sizing { AsOpened, ShrunkByTheUser };

class OnThisScreen : public ShownFormTest, public ::testing::WithParamInterface<Sizing>
{
protected:
    // Sign 101 is the first tile; its line comes first and the list ends with sign 130's.
    void SetUp() override
    {
        std::string catalogue;
        for (int i = 0; i < 30; ++i) {
            const std::string key = std::to_string(101 + i);
            m_library.addPicture(0, key + ".jpg", 60, 50);
            catalogue += key + "\tBedeutung " + key + "\r\n";
        }
        m_library.writeCatalogue(0, catalogue);
        m_library.addPicture(1, "1.jpg");
        m_library.writeCatalogue(1, "1\tEins\r\n");
        showForm();
    }
};

} // namespace

TEST_P(OnThisScreen, TheLastAnswerCanBeClicked)
{
    const QRect available = form().screen()->availableGeometry();
    EXPECT_TRUE(available.contains(form().frameGeometry()));
    EXPECT_EQ(form().outerWidth(), std::min(769, available.width()));
    EXPECT_EQ(form().outerHeight(), std::min(713, available.height()));
    if (GetParam() == Sizing::ShrunkByTheUser) {
        form().resize(544 - TMainForm::WindowFrameWidth, 380 - TMainForm::WindowFrameHeight);
        EXPECT_EQ(form().outerWidth(), 560);
        EXPECT_GT(form().outerHeight(), 380);
    }

    const int tile = tileOf(form(), m_library.picturePath(0, "101.jpg"));
    ASSERT_GE(tile, 0);
    ClickAt(&form().thumbnails(), form().thumbnails().tileRect(tile).center());
    ASSERT_TRUE(form().ScrollBox1->isHidden()) << "the click opened the sign";
    ASSERT_TRUE(form().ListBox1->isVisible());
    QScrollBar *bar = form().quizArea()->verticalScrollBar();
    if (!bar->isVisible()) {
        EXPECT_EQ(form().Panel2->mapTo(&form(), QPoint()), form().Panel2->pos())
            << "the panels stand where the form puts them";
    }
    EXPECT_GE(form().ListBox1->viewport()->height(), 3 * 20) << "three whole rows at least";

    // Where the window is too low for the panels, they scroll: the user turns the wheel over
    // the window's margin beside them until the scroll bar stands at its end.
    if (bar->isVisible()) {
        const QRect barInWindow(bar->mapTo(&form(), QPoint()), bar->size());
        const QRect listInWindow(form().ListBox1->mapTo(&form(), QPoint()),
                                 form().ListBox1->size());
        EXPECT_FALSE(barInWindow.intersects(listInWindow)) << "the scroll bar covers no answer";
        const QPoint margin(5, form().quizArea()->height() / 2);
        for (int turn = 0; turn < 10 && bar->value() < bar->maximum(); ++turn)
            turnWheel(form().quizArea(), -120, margin);
        EXPECT_GT(bar->value(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());
    }
    const int listBottom =
        form().ListBox1->mapTo(&form(), QPoint(0, form().ListBox1->height())).y();
    EXPECT_LE(listBottom, SeenBottom(form())) << "the whole list is in view";

    // Then the wheel over the list brings its last line into view.
    const int count = form().ListBox1->count();
    ASSERT_EQ(count, 30);
    QListWidgetItem *last = form().ListBox1->item(count - 1);
    const QRect listRect = form().ListBox1->viewport()->rect();
    for (int turn = 0; turn < count && !listRect.contains(form().ListBox1->visualItemRect(last));
         ++turn)
        turnWheel(form().ListBox1->viewport(), -120);
    const QRect row = form().ListBox1->visualItemRect(last);
    ASSERT_TRUE(listRect.contains(row));
    const QPoint inWindow = form().ListBox1->viewport()->mapTo(&form(), row.center());
    EXPECT_TRUE(form().rect().contains(inWindow));
    EXPECT_GE(inWindow.y(), SeenTop(form()));
    EXPECT_LT(inWindow.y(), SeenBottom(form()));

    ClickAt(form().ListBox1->viewport(), row.center());
    EXPECT_EQ(form().ListBox1->currentRow(), count - 1);
    EXPECT_FALSE(form().Memo2->isHidden());
    EXPECT_EQ(form().Memo2->toPlainText(), QStringLiteral("Bedeutung 130"));
    EXPECT_FALSE(form().FalschImage->isHidden());
    EXPECT_TRUE(form().RichtigImage->isHidden());
}

// An answer chosen with the keys is in view, also where the panels scroll.
TEST_P(OnThisScreen, TheKeysBringTheChosenAnswerIntoView)
{
    if (GetParam() == Sizing::ShrunkByTheUser)
        form().resize(544 - TMainForm::WindowFrameWidth, 380 - TMainForm::WindowFrameHeight);
    const int tile = tileOf(form(), m_library.picturePath(0, "101.jpg"));
    ASSERT_GE(tile, 0);
    ClickAt(&form().thumbnails(), form().thumbnails().tileRect(tile).center());
    ASSERT_TRUE(form().ScrollBox1->isHidden());
    // The first key only takes the user to the answers; the next ones choose.
    QTest::keyClick(form().windowHandle(), Qt::Key_Down);
    const int last = form().ListBox1->count() - 1;
    struct Step
    {
        Qt::Key key;
        int row;
    };
    for (const Step step : {Step{Qt::Key_Down, 0}, Step{Qt::Key_End, last}, Step{Qt::Key_Home, 0},
                            Step{Qt::Key_End, last}}) {
        QTest::keyClick(form().windowHandle(), step.key);
        SCOPED_TRACE(step.row);
        ASSERT_EQ(form().ListBox1->currentRow(), step.row);
        const QRect row = form().ListBox1->visualItemRect(form().ListBox1->item(step.row));
        const int top = form().ListBox1->viewport()->mapTo(&form(), row.topLeft()).y();
        EXPECT_GE(top, SeenTop(form()));
        EXPECT_LE(top + row.height(), SeenBottom(form()));
    }
}

INSTANTIATE_TEST_SUITE_P(, OnThisScreen,
                         ::testing::Values(Sizing::AsOpened, Sizing::ShrunkByTheUser),
                         [](const ::testing::TestParamInfo<Sizing> &info) {
                             return info.param == Sizing::AsOpened ? "AsOpened" : "ShrunkByTheUser";
                         });
