#pragma once

#include <QFont>
#include <QRgb>
#include <QString>

// What the window's pictures share.
namespace pictures {

// The white that the window's picture controls draw see-through.
inline constexpr QRgb PureWhite = 0xffffffff;

// The badges and the reveal face are drawn once more at twice the size for screens of device
// pixel ratio 2 ("name@2x.png").
inline constexpr int Scales[] = {1, 2};

// The file name of a picture drawn at the given scale: "richtig.png", "richtig@2x.png".
QString scaledFileName(const QString &fileName, int scale);

// The face, or an exception when it is missing: a substituted face would silently change every
// picture.
QFont requireFont(const QString &family, bool bold);

} // namespace pictures
