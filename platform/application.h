#pragma once

#include <QApplication>

namespace platform {

// The application object: an error that an event handler lets escape is shown in the error box
// and the event loop goes on; a failed allocation as "Zu wenig Arbeitsspeicher".
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform
