#include "mainwindow/mainform.h"
#include "platform/application.h"
#include "platform/opendocument.h"
#include "platform/terminate.h"

int main(int argc, char *argv[])
{
    platform::Application app(argc, argv);
    // Lets the desktop match the window to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.lotsmar.Lotsmar"));
    platform::closeOnTerminationSignals();
    platform::watchDocumentOpening();
    {
        mainwindow::TMainForm mainForm;
        if (mainForm.startupFailed())
            return 0;
        platform::setMainWindowToClose(&mainForm);
        mainForm.show();
        app.exec();
    }
    return 0;
}
