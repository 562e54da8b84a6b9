#include "windowsupport/groupselector.h"

#include "mainwindow/mainform.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

void pickGroup(mainwindow::TMainForm &form, int index)
{
    QTest::mouseClick(form.ComboBox1, Qt::LeftButton);
    QAbstractItemView *list = form.ComboBox1->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
    const QPoint entry = list->visualRect(list->model()->index(index, 0)).center();
    // The pointer comes down the list to the entry, as a hand moves it.
    QTest::mouseMove(list->viewport(), QPoint(entry.x(), 1));
    QTest::mouseMove(list->viewport(), entry);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
}
