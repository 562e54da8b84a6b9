#include "platform/errorbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

QString ErrorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

static QString BoxText(QString text)
{
    // The messages break lines with CR LF; a message box wants a plain line feed.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

void ShowErrorBox(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    BoxText(ErrorBoxText(message)), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

void ShowInformationBox(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), BoxText(message),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("InformationBox"));
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace platform
