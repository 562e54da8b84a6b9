#include "windowsupport/wheel.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

void turnWheel(QWidget *over, int delta, QPoint at)
{
    QWidget *window = over->window();
    const QPoint inWindow = over->mapTo(window, at.isNull() ? over->rect().center() : at);
    QWidget *target = window->childAt(inWindow);
    if (!target)
        target = window;
    const QPointF local = target->mapFrom(window, inWindow);
    QWheelEvent wheel(local, target->mapToGlobal(local), {}, {0, delta}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}
