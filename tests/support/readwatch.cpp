#include "support/readwatch.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

ReadWatch::ReadWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

ReadWatch::~ReadWatch()
{
    ::close(m_fd);
}

bool ReadWatch::watch(const std::string &folder)
{
    return inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_NOWRITE) >= 0;
}

void ReadWatch::collect(std::set<std::string> &names) const
{
    alignas(inotify_event) char buffer[16384];
    ssize_t length;
    while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        for (char *at = buffer; at < buffer + length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            if (event->len > 0)
                names.insert(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    }
}

} // namespace testsupport
