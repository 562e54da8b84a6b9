#pragma once

#include <QWidget>

namespace platform {

// Keeps a window and its children from drawing intermediate states while it is alive.
class UpdateLock
{
public:
    explicit UpdateLock(QWidget *window) : m_window(window), m_wasEnabled(window->updatesEnabled())
    {
        m_window->setUpdatesEnabled(false);
    }
    ~UpdateLock() { m_window->setUpdatesEnabled(m_wasEnabled); }
    UpdateLock(const UpdateLock &) = delete;
    UpdateLock &operator=(const UpdateLock &) = delete;

private:
    QWidget *m_window;
    bool m_wasEnabled;
};

} // namespace platform
