#include "platform/profile.h"

#include "platform/inifile.h"
#include "signlib/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The Windows functions fill a 255-byte buffer, terminating NUL included.
constexpr std::size_t MaxValueLength = 254;
// The program's settings take a few dozen bytes. A file far larger is not read, so that its lines
// cannot exhaust the memory, and not written, so that it stays as it is.
constexpr off_t MaxFileSize = 256 * 1024;

bool isUsablePath(const std::string &path)
{
    return !path.empty() && path.find('\0') == std::string::npos;
}

enum class ReadStatus { Read, Missing, Failed };

struct FileContent
{
    std::string bytes;
    // Of the file read, kept when it is replaced.
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

ReadStatus readFile(const std::string &path, FileContent &file)
{
    signlib::RegularFile regular(path);
    if (!regular.isOpen())
        return regular.isMissing() ? ReadStatus::Missing : ReadStatus::Failed;
    const struct stat &status = regular.status();
    file.mode = status.st_mode & 07777;
    file.owner = status.st_uid;
    file.group = status.st_gid;
    file.device = status.st_dev;
    file.inode = status.st_ino;
    return regular.readAll(file.bytes, MaxFileSize) == signlib::RegularFile::ReadResult::Read
               ? ReadStatus::Read
               : ReadStatus::Failed;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

mode_t modeForNewFile()
{
    // umask can only be read by setting it; the program writes its settings from one thread.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A writer that was killed leaves its temporary file behind. One that has been there this
// long belongs to no running writer and is removed; a younger one may be another program's
// write in progress.
constexpr time_t StaleTemporaryAge = 10 * 60;
constexpr std::size_t TemporarySuffixLength = 6; // mkstemp's XXXXXX

void removeStaleTemporaries(const std::string &folder, const std::string &prefix)
{
    DIR *listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const int fd = ::dirfd(listing);
    const time_t now = ::time(nullptr);
    while (const dirent *entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + TemporarySuffixLength || !name.starts_with(prefix))
            continue;
        struct stat status
        {};
        if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            now - status.st_mtime > StaleTemporaryAge)
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(listing);
}

// Writes the file where it is: the way when no new file can be made beside it. A failure on the
// way leaves it cut short, so this is the last resort.
bool writeInPlace(const std::string &path, std::string_view bytes, const FileContent &old)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat status
    {};
    // Only the very file that was read.
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == old.device &&
              status.st_ino == old.inode;
    // The new content over the old, then what is left of the old cut off.
    ok = ok && writeAll(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

enum class Replaced { Yes, No, NotHere };

// Writes the new content beside the file and renames it over the old one, so that the file
// is either the old one or the new one whatever happens on the way. The new file gets the old
// one's owner, group and mode; NotHere when it cannot be made beside the file or cannot be given
// the old file's owner.
Replaced replaceFile(const std::string &path, std::string_view bytes,
                     const std::optional<FileContent> &old, mode_t mode)
{
    const std::size_t slash = path.rfind('/');
    const std::string folderPrefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string folder = folderPrefix.empty() ? "." : folderPrefix;

    // Named after the file, so that only this file's leftovers are ever taken for stale.
    const std::string temporaryPrefix = '.' + path.substr(folderPrefix.size()) + '.';
    removeStaleTemporaries(folder, temporaryPrefix);
    std::string temporary = folderPrefix + temporaryPrefix + "XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? Replaced::NotHere : Replaced::No;

    // The owner first: changing it clears the set-id bits that the mode may hold.
    const bool owned = !old || ::fchown(fd, old->owner, old->group) == 0;
    bool ok = owned && ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return owned ? Replaced::No : Replaced::NotHere;
    }
    syncFolder(folder);
    return Replaced::Yes;
}

// A link is kept as a link: its target gets the new content. Like the kernel's protected-symlinks
// rule in shared folders, a link that another user made is not followed, so that no one can lead
// a writer, the superuser above all, to write where the writer did not mean to.
std::optional<std::string> resolvedTarget(const std::string &path)
{
    std::string current = path;
    // As many links as the kernel follows in one path.
    for (int links = 0; links <= 40; ++links) {
        struct stat status
        {};
        if (::lstat(current.c_str(), &status) != 0) {
            // A link to nothing creates nothing.
            if (links > 0)
                return std::nullopt;
            return current;
        }
        if (!S_ISLNK(status.st_mode))
            return current;
        if (status.st_uid != ::geteuid())
            return std::nullopt;
        std::string target(std::size_t(PATH_MAX), '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || std::size_t(length) >= target.size())
            return std::nullopt;
        target.resize(std::size_t(length));
        if (!target.starts_with('/')) {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos)
                target = current.substr(0, slash + 1) + target;
        }
        current = std::move(target);
    }
    return std::nullopt;
}

} // namespace

std::string GetPrivateProfileString(const std::string &section, const std::string &key,
                                    const std::string &fileName)
{
    if (!isUsablePath(fileName))
        return {};
    FileContent file;
    if (readFile(fileName, file) != ReadStatus::Read)
        return {};

    std::optional<std::string> value = iniValue(file.bytes, section, key);
    if (!value)
        return {};
    value->resize(std::min(value->size(), MaxValueLength));
    return *value;
}

bool WritePrivateProfileString(const std::string &section, const std::string &key,
                               const std::string &value, const std::string &fileName)
{
    if (!isWritableIniEntry(section, key, value) || !isUsablePath(fileName))
        return false;

    const std::optional<std::string> target = resolvedTarget(fileName);
    if (!target)
        return false;

    FileContent file;
    const ReadStatus status = readFile(*target, file);
    if (status == ReadStatus::Failed)
        return false;
    const std::string bytes = withIniValue(file.bytes, section, key, value);
    if (status == ReadStatus::Missing)
        return replaceFile(*target, bytes, std::nullopt, modeForNewFile()) == Replaced::Yes;

    // rename asks only for the folder's rights; a read-only file must stay as it is, also for the
    // superuser, whom access() lets write anything.
    if ((file.mode & 0222) == 0 || ::access(target->c_str(), W_OK) != 0)
        return false;
    switch (replaceFile(*target, bytes, file, file.mode)) {
    case Replaced::Yes:
        return true;
    case Replaced::No:
        return false;
    case Replaced::NotHere:
        break;
    }
    return writeInPlace(*target, bytes, file);
}

} // namespace platform
