#pragma once

#include <QApplication>
#include <QString>

class QWidget;

namespace platform {

// The standard error box's text: a full stop is appended when the last character sorts after
// the full stop ("... geöffnet werden" -> "... geöffnet werden."; "(.png)" stays).
QString ErrorBoxText(const QString &message);

// Error box: critical icon, one OK button, titled with the application's name.
void ShowErrorBox(QWidget *parent, const QString &message);

// Information box of the fatal messages: titled "Information", the single button "OK".
void ShowInformationBox(QWidget *parent, const QString &message);

// The application object: an error that an event handler lets escape is shown in the error box
// and the event loop goes on; a failed allocation as "Zu wenig Arbeitsspeicher".
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform
