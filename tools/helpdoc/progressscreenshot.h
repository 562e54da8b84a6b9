#pragma once

#include <QImage>
#include <QString>

// The "Lernstand" window as the help shows it: over the bundled library in libraryDir, with a
// record of a month's practice made up here, the same at every run.
QImage progressScreenshot(const QString &libraryDir);
