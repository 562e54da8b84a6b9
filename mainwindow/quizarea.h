#pragma once

#include <QAbstractScrollArea>

#include <vector>

namespace mainwindow {

// The stretch of the window between the group selector and the status bar in which the quiz
// view's panels stand. Its content has the window's coordinates, so a panel stands where the
// form puts it; where a panel reaches below the area, a scroll bar at the right edge brings its
// bottom into view. The area is seen only while one of its panels is shown, so that it never
// lies over the gallery.
class QuizArea : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit QuizArea(QWidget *window);

    QWidget *content() const { return m_content; }
    // Moves panel into the content at the same place and with the same visibility.
    void addPanel(QWidget *panel);
    // Shows the content from row top of the window down to row bottom; the content is the
    // window's width and contentHeight high.
    void place(int top, int bottom, int contentHeight);
    int position() const;
    // Scrolls as little as brings rect of a control in the content into view.
    void ensureVisible(const QWidget *control, QRect rect);

protected:
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followPanels();
    // The scroll range that brings the lowest panel's bottom into view.
    void fitRange();

    QWidget *m_content;
    std::vector<QWidget *> m_panels;
    int m_top = 0;
};

} // namespace mainwindow
