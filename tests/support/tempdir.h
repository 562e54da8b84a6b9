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

} // namespace testsupport
