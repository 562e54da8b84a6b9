#pragma once

#include <QImage>
#include <QWidget>

namespace gallery {

// One tile of the gallery: shows its picture 1:1 from the top-left corner and reports mouse
// presses. Its tag is its picture's index in the picture list.
class ThumbnailControl : public QWidget
{
    Q_OBJECT

public:
    explicit ThumbnailControl(QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    QImage &picture() { return m_picture; }
    const QImage &picture() const { return m_picture; }
    // Shares picture's pixels, so that tiles cost no copy; repaints only when they changed.
    void setPicture(const QImage &picture);

Q_SIGNALS:
    void mousePressed(gallery::ThumbnailControl *sender, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_tag = 0;
    QImage m_picture;
};

} // namespace gallery
