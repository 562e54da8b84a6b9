#include "mainwindow/quizarea.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace mainwindow {

QuizArea::QuizArea(QWidget *window)
    : QAbstractScrollArea(window), m_content(new QWidget(viewport()))
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The window's own background shows through, as it did around the panels before.
    viewport()->setAutoFillBackground(false);
    viewport()->setBackgroundRole(QPalette::Window);
    m_content->setBackgroundRole(QPalette::Window);
    m_content->setGeometry(window->rect());
    // One row of the answer list per arrow click.
    verticalScrollBar()->setSingleStep(20);
    hide();
}

void QuizArea::addPanel(QWidget *panel)
{
    const bool hidden = panel->isHidden();
    panel->setParent(m_content);
    panel->setHidden(hidden);
    panel->installEventFilter(this);
    m_panels.push_back(panel);
    followPanels();
}

void QuizArea::place(int top, int bottom, int contentHeight)
{
    const int width = parentWidget()->width();
    m_top = top;
    setGeometry(0, top, width, std::max(0, bottom - top));
    m_content->resize(width, contentHeight);
    verticalScrollBar()->setPageStep(std::max(1, bottom - top));
    fitRange();
}

void QuizArea::fitRange()
{
    int lowest = 0;
    for (const QWidget *panel : m_panels)
        lowest = std::max(lowest, panel->geometry().bottom() + 1);
    verticalScrollBar()->setRange(0, std::max(0, lowest - m_top - height()));
    scrollContentsBy(0, 0);
}

int QuizArea::position() const
{
    return verticalScrollBar()->value();
}

void QuizArea::ensureVisible(const QWidget *control, QRect rect)
{
    const QRect shown(control->mapTo(m_content, rect.topLeft()), rect.size());
    const int seenTop = m_top + position();
    const int below = shown.bottom() + 1 - (seenTop + height());
    if (below > 0)
        verticalScrollBar()->setValue(position() + below);
    else if (shown.top() < seenTop)
        verticalScrollBar()->setValue(position() - (seenTop - shown.top()));
}

void QuizArea::scrollContentsBy(int, int)
{
    m_content->move(0, -m_top - position());
}

bool QuizArea::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        followPanels();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        fitRange();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void QuizArea::followPanels()
{
    const bool shown = std::any_of(m_panels.begin(), m_panels.end(),
                                   [](const QWidget *panel) { return !panel->isHidden(); });
    if (shown == !isHidden())
        return;
    // Each showing starts at the top: the picture and the question.
    if (shown)
        verticalScrollBar()->setValue(0);
    setVisible(shown);
}

} // namespace mainwindow
