#include "mainwindow/mainform.h"

#include "mainwindow/controls.h"
#include "platform/updatelock.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <QWindowStateChangeEvent>

namespace mainwindow {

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
