#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The files the tool writes, each with its drawing and its check. Each picture's numbers live
// in its own source file, shared by the two.
namespace pictures {

struct Output
{
    QString fileName;
    // The file's content; throws std::exception when it cannot be drawn (a font is missing).
    std::function<QByteArray()> draw;
    // Reads the file back from folder and holds it to its layout: appends what is wrong to
    // problems and returns a summary of what it found.
    std::function<QString(const QDir &folder, QStringList &problems)> verify;
};

// The window's pictures, into the resources folder.
QList<Output> richtigOutputs();
QList<Output> falschOutputs();
QList<Output> zeigAntwortOutputs();
QList<Output> windowIconOutputs();

} // namespace pictures

// The desktop's application icons, into the packaging folder.
namespace appicon {

QList<pictures::Output> outputs();

} // namespace appicon
