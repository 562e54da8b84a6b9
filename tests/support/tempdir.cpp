#include "support/tempdir.h"

#include "support/files.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() : TempDir(fs::temp_directory_path().string()) {}

TempDir::TempDir(const std::string &parent)
{
    std::string pattern = parent + "/lotsmar-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder in " + parent);
    m_path = fs::canonical(pattern).string();
}

TempDir::~TempDir()
{
    // A folder without the owner's permissions cannot be emptied: they are given back first.
    std::error_code ignored;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto entry = fs::recursive_directory_iterator(m_path, ignored);
         entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored))
            fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(m_path, ignored);
}

TempDir TempDir::inMemory()
{
    std::error_code ignored;
    if (fs::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK | X_OK) == 0)
        return TempDir(std::string("/dev/shm"));
    return TempDir();
}

std::string TempDir::filePath(const std::string &name) const
{
    return m_path + '/' + name;
}

std::string TempDir::makeFolder(const std::string &relative) const
{
    const std::string full = filePath(relative);
    fs::create_directories(full);
    return full;
}

std::string TempDir::writeFile(const std::string &relative, std::string_view content) const
{
    const std::string full = filePath(relative);
    fs::create_directories(fs::path(full).parent_path());
    writeText(full, content);
    return full;
}

TemporaryCacheHome::TemporaryCacheHome() : m_wasSet(std::getenv("XDG_CACHE_HOME") != nullptr)
{
    if (m_wasSet)
        m_previous = std::getenv("XDG_CACHE_HOME");
    ::setenv("XDG_CACHE_HOME", m_folder.path().c_str(), 1);
}

TemporaryCacheHome::~TemporaryCacheHome()
{
    if (m_wasSet)
        ::setenv("XDG_CACHE_HOME", m_previous.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

} // namespace testsupport
