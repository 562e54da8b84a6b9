#pragma once

#include <QPoint>

class QWidget;

// Turns the mouse wheel by delta (120 a notch, negative: down) with the pointer over a point of
// a control (its centre when none is given), delivered as the window system does: to the
// topmost control under the pointer, which passes on what it leaves.
void turnWheel(QWidget *over, int delta, QPoint at = {});
