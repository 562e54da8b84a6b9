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

TemporaryCacheHome::TemporaryCacheHome()
    : m_previous(qgetenv("XDG_CACHE_HOME")), m_wasSet(qEnvironmentVariableIsSet("XDG_CACHE_HOME"))
{
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(m_folder.Path()));
}

TemporaryCacheHome::~TemporaryCacheHome()
{
    if (m_wasSet)
        qputenv("XDG_CACHE_HOME", m_previous);
    else
        qunsetenv("XDG_CACHE_HOME");
}

} // namespace testsupport
