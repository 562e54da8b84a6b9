#pragma once

#include <QString>
#include <QTextStream>

namespace pictures {

// Reads the written pictures back from folder and holds each to its layout. Prints one line
// per picture and returns whether all of them passed.
bool verifyFolder(const QString &folder, QTextStream &out);
// The same for the desktop's application icons.
bool verifyAppIconFolder(const QString &folder, QTextStream &out);

} // namespace pictures
