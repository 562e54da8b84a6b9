#include "mainwindow/mainform.h"
#include "platform/errorbox.h"
#include "platform/terminate.h"

#include <QScreen>

int main(int argc, char *argv[])
{
    platform::Application app(argc, argv);
    // Lets the desktop match the window to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.lotsmar.Lotsmar"));
    platform::CloseOnTerminationSignals();
    {
        TMainForm mainForm;
        if (mainForm.startupFailed())
            return 0;
        platform::SetMainWindowToClose(&mainForm);
        // Centred on the screen with the size the settings gave it.
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QPoint centre = screen->availableGeometry().center();
            mainForm.move(centre - QPoint(mainForm.outerWidth() / 2, mainForm.outerHeight() / 2));
        }
        mainForm.show();
        app.exec();
    }
    return 0;
}
