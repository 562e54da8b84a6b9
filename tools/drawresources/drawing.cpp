/*
 * The scaled file name and a font lookup that throws rather than let a different face be used.
 */
#include "drawing.h"

#include <QFontInfo>

#include <stdexcept>

namespace pictures {

QString scaledFileName(const QString &fileName, int scale)
{
    if (scale == 1)
        return fileName;
    QString name = fileName;
    return name.insert(name.lastIndexOf(u'.'), QStringLiteral("@%1x").arg(scale));
}

QFont requireFont(const QString &family, bool bold)
{
    QFont font(family);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif, QFont::NoFontMerging);
    const QFontInfo info(font);
    if (info.family() != family || info.bold() != bold)
        throw std::runtime_error("font missing: " + family.toStdString() + (bold ? " Bold" : ""));
    return font;
}

} // namespace pictures
