#pragma once

#include <QTemporaryDir>

#include <string>

namespace testsupport {

// A folder of its own for one test's files, removed with everything in it at the end.
class TempDir
{
public:
    TempDir();

    // The folder's path in the file system's bytes.
    std::string Path() const;
    std::string FilePath(const std::string &name) const;

private:
    QTemporaryDir m_dir;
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

    std::string Path() const { return m_folder.Path(); }

private:
    TempDir m_folder;
    QByteArray m_previous;
    bool m_wasSet;
};

} // namespace testsupport
