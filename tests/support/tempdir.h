#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// A folder of its own for one test's files, removed with everything in it at the end, folders
// that a test made unreadable or unwritable included.
class TempDir
{
public:
    // A new folder under the system's temporary folder ($TMPDIR, else /tmp).
    TempDir();
    ~TempDir();

    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // A new folder in memory where the machine offers it (/dev/shm), else as TempDir(): for
    // many small writes, whose fsync then costs nothing.
    static TempDir inMemory();

    // The folder's path in the file system's bytes, canonical, without a trailing separator.
    const std::string &path() const { return m_path; }
    std::string filePath(const std::string &name) const;

    // Creates the folder relative (and its parents) and returns its full path.
    std::string makeFolder(const std::string &relative) const;
    // Writes a file relative, byte for byte, creating its parents, and returns its full path.
    std::string writeFile(const std::string &relative, std::string_view content) const;

private:
    explicit TempDir(const std::string &parent);

    std::string m_path;
};

// Points the user's cache folder ($XDG_CACHE_HOME) at a temporary folder while it lives, so
// that nothing a test runs, programs it starts included, writes into the real user's cache.
class TemporaryCacheHome
{
public:
    TemporaryCacheHome();
    ~TemporaryCacheHome();

    TemporaryCacheHome(const TemporaryCacheHome &) = delete;
    TemporaryCacheHome &operator=(const TemporaryCacheHome &) = delete;

    const std::string &path() const { return m_folder.path(); }

private:
    TempDir m_folder;
    std::string m_previous;
    bool m_wasSet;
};

} // namespace testsupport
