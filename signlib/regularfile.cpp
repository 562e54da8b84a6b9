#include "signlib/regularfile.h"

#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <unistd.h>

namespace signlib {

namespace {

std::int64_t toNanoseconds(const struct timespec &time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stampFrom(const struct stat &status)
{
    FileStamp stamp;
    stamp.device = std::uint64_t(status.st_dev);
    stamp.inode = std::uint64_t(status.st_ino);
    stamp.size = std::int64_t(status.st_size);
    stamp.modifiedNs = toNanoseconds(status.st_mtim);
    stamp.changedNs = toNanoseconds(status.st_ctim);
    return stamp;
}

} // namespace

std::optional<FileStamp> stampOfFile(const std::string &fileName)
{
    struct stat status = {};
    if (::stat(fileName.c_str(), &status) != 0)
        return std::nullopt;
    return stampFrom(status);
}

RegularFile::RegularFile(const std::string &fileName)
    : m_descriptor(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK))
{
    if (m_descriptor < 0) {
        m_missing = errno == ENOENT;
        return;
    }
    if (::fstat(m_descriptor, &m_status) != 0 || !S_ISREG(m_status.st_mode)) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

RegularFile::~RegularFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

FileStamp RegularFile::stamp() const
{
    return stampFrom(m_status);
}

RegularFile::ReadResult RegularFile::readAll(std::string &bytes, std::int64_t maxBytes)
{
    bytes.clear();
    if (!isOpen())
        return ReadResult::Failed;
    if (std::int64_t(m_status.st_size) > maxBytes)
        return ReadResult::TooLarge;
    // The claimed size, when true, lets the bytes arrive without being moved on the way.
    bytes.reserve(std::size_t(m_status.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(m_descriptor, buffer, sizeof buffer);
        if (count == 0)
            return ReadResult::Read;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Failed;
        }
        bytes.append(buffer, std::size_t(count));
        if (std::int64_t(bytes.size()) > maxBytes)
            return ReadResult::TooLarge;
    }
}

} // namespace signlib
