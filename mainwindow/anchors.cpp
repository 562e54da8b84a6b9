#include "mainwindow/anchors.h"

#include <QWidget>

#include <cmath>

namespace mainwindow {

namespace {

// One axis: position and extent of a control in a parent whose extent changes.
void anchorAxis(int &position, int &extent, bool nearSide, bool farSide, int oldParent,
                int newParent, bool fixedSize)
{
    const int delta = newParent - oldParent;
    if (nearSide && farSide) {
        if (!fixedSize)
            extent += delta;
    } else if (farSide) {
        position += delta;
    } else if (!nearSide && oldParent > 0) {
        const double centre = position + extent / 2.0;
        position = int(std::lround(centre * newParent / oldParent - extent / 2.0));
    }
}

} // namespace

void Anchors::add(QWidget *control, int edges, bool fixedSize, std::function<int(int)> adjustHeight)
{
    m_entries.push_back({control, edges, fixedSize, std::move(adjustHeight), control->geometry()});
}

QRect Anchors::anchoredGeometry(QRect geometry, int edges, QSize oldSize, QSize newSize,
                                bool fixedSize)
{
    int x = geometry.x(), width = geometry.width();
    int y = geometry.y(), height = geometry.height();
    anchorAxis(x, width, edges & Left, edges & Right, oldSize.width(), newSize.width(), fixedSize);
    anchorAxis(y, height, edges & Top, edges & Bottom, oldSize.height(), newSize.height(),
               fixedSize);
    return {x, y, width, height};
}

void Anchors::parentResized(QWidget *parent, QSize oldSize)
{
    const QSize newSize = parent->size();
    if (newSize == oldSize)
        return;
    for (Entry &entry : m_entries) {
        if (entry.control->parentWidget() != parent)
            continue;
        const QSize childOld = entry.control->size();
        if (entry.adjustHeight) {
            // The control cuts its height; the anchors go on from the height it was given.
            QRect current = entry.control->geometry();
            current.setHeight(entry.nominal.height());
            entry.nominal =
                anchoredGeometry(current, entry.edges, oldSize, newSize, entry.fixedSize);
            QRect shown = entry.nominal;
            shown.setHeight(entry.adjustHeight(shown.height()));
            entry.control->setGeometry(shown);
        } else {
            entry.control->setGeometry(anchoredGeometry(entry.control->geometry(), entry.edges,
                                                        oldSize, newSize, entry.fixedSize));
        }
        parentResized(entry.control, childOld);
    }
}

} // namespace mainwindow
