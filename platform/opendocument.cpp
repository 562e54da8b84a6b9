#include "platform/opendocument.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace platform {

void OpenDocument(const std::string &path)
{
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(path));
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

} // namespace platform
