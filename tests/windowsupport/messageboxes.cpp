#include "windowsupport/messageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <utility>

void answerNextMessageBox(int key, std::string *text)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, key, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        if (text)
            *text = box->text().toStdString();
        QTest::keyClick(box, Qt::Key(key));
    });
    timer->start();
}

MessageBoxes::MessageBoxes()
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            m_texts.push_back(box->text().toStdString());
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    m_timer.start();
}

std::vector<std::string> MessageBoxes::take()
{
    return std::exchange(m_texts, {});
}
