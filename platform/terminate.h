#pragma once

class QWidget;

namespace platform {

// Ends the program the ordinary way when the desktop session or a user asks it to terminate
// (SIGTERM, SIGINT, SIGHUP), and when another program destroys the main window's X11 window: an
// open message box is closed and the main window is closed, so that the window's end runs as
// after a click on its close button.
void closeOnTerminationSignals();
void setMainWindowToClose(QWidget *window);

} // namespace platform
