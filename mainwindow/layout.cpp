#include "mainwindow/mainform.h"

#include "mainwindow/controls.h"
#include "mainwindow/quizarea.h"
#include "platform/updatelock.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace mainwindow {

// The panels of the quiz view move into an area of their own, which scrolls them on a screen
// too low for the answer list's three rows. Where the window has room, the area shows them
// exactly as the window itself would.
void TMainForm::setUpQuizArea()
{
    // The list grows and shrinks with the window's height, row for row.
    m_quizClientHeight =
        height() - ListBox1->height() + 3 * ListBox1->itemHeight() + 2 * ListBox1->frameWidth();
    m_quizArea = new QuizArea(this);
    m_quizArea->setObjectName(QStringLiteral("QuizArea"));
    m_quizArea->content()->setObjectName(QStringLiteral("QuizAreaContent"));
    // Where the answer panel lay: in front of the gallery, behind everything else.
    m_quizArea->stackUnder(ComboBox1);
    m_quizArea->addPanel(Panel1);
    m_quizArea->addPanel(Panel2);
    // An answer chosen by key comes into view as one chosen by the mouse is.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            m_quizArea->ensureVisible(ListBox1->viewport(),
                                      ListBox1->visualItemRect(ListBox1->item(row)));
    });
    fitQuizArea();
    fitMinimumHeight();
}

// Below the group selector and above the status bar; the panels are laid out for a window at
// least as high as the answer list's three rows need.
void TMainForm::fitQuizArea()
{
    QWidget *content = m_quizArea->content();
    const QSize oldSize = content->size();
    m_quizArea->place(ComboBox1->geometry().bottom() + 1, StatusBar1->y(),
                      std::max(height(), m_quizClientHeight));
    m_anchors.parentResized(content, oldSize);
}

void TMainForm::fitMinimumHeight()
{
    setMinimumHeight(minimumOuterHeight() - WindowFrameHeight);
}

void TMainForm::centre(QWidget *control, int offset)
{
    control->move(Panel2->x() + Panel2->width() / 2 - control->width() / 2 - offset, control->y());
}

void TMainForm::setTrennerWidth(int width)
{
    Trenner->resize(width, Trenner->height());
    ToolBar1->arrange();
}

void TMainForm::FormResize()
{
    if (outerWidth() < MinimumOuterWidth) {
        setOuterWidth(MinimumOuterWidth);
        return;
    }
    const platform::UpdateLock lock(this);
    if (!ScrollBox1->isHidden() || MaximizedByCommand) {
        LadeDieBilder();
        ScrollBox1->resize(outerWidth() - 55, ScrollBox1->height());
        ScrollBox1->repaint();
        ComboBox1->resize(Panel1->width() - 60, ComboBox1->height());
        Panel1->move(Panel1->x(), Panel2->y() + Panel2->height() + 5);
    }
    centre(Label1, 20);
    centre(Image1, 20);
    centre(Label2, 20);
    if (!SizeIsMaximized) {
        centre(FalschImage, 75);
        centre(RichtigImage, 75);
    }
    fitSeparator();
}

// The separator's width that centres the reveal button on the result panel, plus 30.
void TMainForm::fitSeparator()
{
    if (Trenner->width() > 20 && Panel2->width() > 440)
        setTrennerWidth(Panel2->width() / 2 - ToolButton4->width() - ZurueckBtn->width() -
                        ZeigDieAntwortBtn->width() / 2 + 30);
    if (Trenner->width() <= 20)
        setTrennerWidth(30);
}

void TMainForm::Timer1Timer()
{
    centre(FalschImage, 75);
    centre(RichtigImage, 75);
    centre(Label1, 20);
    centre(Image1, 20);
    centre(Label2, 20);
}

void TMainForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const bool wasMaximized = old.testFlag(Qt::WindowMaximized);
        // Only the user maximises a shown window; a window started maximised is not counted.
        if (isMaximized() && !wasMaximized && m_shown) {
            MaximizedByCommand = true;
            FormResize();
        } else if (!isMaximized() && wasMaximized) {
            // A window manager may report the restored size before the state: the separator
            // rule then ran for that size already, and runs again on the width put back here.
            setTrennerWidth(SavedSeparatorWidth);
            fitSeparator();
            MaximizedByCommand = false;
        }
        SizeIsMaximized = isMaximized();
    }
    QWidget::changeEvent(event);
}

} // namespace mainwindow
