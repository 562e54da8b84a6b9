#include "platform/application.h"

#include "platform/errorbox.h"

#include <QStyleFactory>

#include <exception>
#include <new>
#include <stdexcept>

namespace platform {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Lotsmar"));
    // A fixed style keeps the window's metrics the same on every desktop.
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        // Platform errors above all; a container that could not get, or can never hold, what it
        // was asked for ran out of memory. The failed allocation is not held, so the box has
        // memory enough.
        const bool outOfMemory = dynamic_cast<const std::bad_alloc *>(&error) != nullptr ||
                                 dynamic_cast<const std::length_error *>(&error) != nullptr;
        showErrorBox(activeWindow(), outOfMemory ? QStringLiteral("Zu wenig Arbeitsspeicher")
                                                 : QString::fromUtf8(error.what()));
    }
    return true;
}

} // namespace platform
