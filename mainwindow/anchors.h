#pragma once

#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QWidget;

namespace mainwindow {

// Keeps controls in place by their anchors when their parent changes size:
// - anchored on both sides of an axis, both distances stay and the control stretches;
// - on the far side only, the distance to that edge stays and the control moves;
// - on the near side only, it stays where it is;
// - on neither side, its centre stays at the same fraction of the parent's extent.
class Anchors
{
public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    // fixedSize: the control keeps its size (it sizes itself to its content).
    // adjustHeight: maps the height the anchors give to the height the control takes.
    void add(QWidget *control, int edges, bool fixedSize = false,
             std::function<int(int)> adjustHeight = {});

    // Moves the anchored children of parent for its change from oldSize to its current size,
    // and then the children of every anchored child whose size changed.
    void parentResized(QWidget *parent, QSize oldSize);

    // The geometry an anchored control gets for a parent change from oldSize to newSize.
    static QRect anchoredGeometry(QRect geometry, int edges, QSize oldSize, QSize newSize,
                                  bool fixedSize);

private:
    struct Entry
    {
        QWidget *control;
        int edges;
        bool fixedSize;
        std::function<int(int)> adjustHeight;
        QRect nominal; // before adjustHeight; valid only with adjustHeight
    };
    std::vector<Entry> m_entries;
};

} // namespace mainwindow
