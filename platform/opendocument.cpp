#include "platform/opendocument.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace platform {

void openDocument(const std::string &path)
{
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(path));
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

} // namespace platform
