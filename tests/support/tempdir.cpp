#include "support/tempdir.h"

#include <QFile>

#include <stdexcept>

namespace testsupport {

TempDir::TempDir()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

std::string TempDir::Path() const
{
    return QFile::encodeName(m_dir.path()).toStdString();
}

std::string TempDir::FilePath(const std::string &name) const
{
    return Path() + '/' + name;
}

} // namespace testsupport
