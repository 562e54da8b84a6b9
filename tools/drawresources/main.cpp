// Draws the window's pictures and icon into the resources folder and the desktop's application
// icons into the packaging folder, or checks the ones there.

#include "outputs.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <exception>

namespace {

// A target directory and the files written there and checked there.
struct Folder
{
    QDir dir;
    QList<pictures::Output> outputs;
};

bool writeFile(const QByteArray &content, const QString &path, QTextStream &err)
{
    QFile file(path);
    // Truncate replaces an older file whole; a short write counts as a failure just as a failed
    // open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        err << QStringLiteral("cannot write %1: %2\n").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Stops at the first file that cannot be written or drawn, so later files keep whatever they held
// before.
bool drawAll(const QList<Folder> &folders, QTextStream &err)
{
    try {
        for (const Folder &folder : folders) {
            for (const pictures::Output &output : folder.outputs) {
                if (!writeFile(output.draw(), folder.dir.filePath(output.fileName), err))
                    return false;
            }
        }
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return false;
    }
    return true;
}

// Prints one line per file and returns whether all of them passed.
bool verifyAll(const QList<Folder> &folders, QTextStream &out)
{
    bool allPassed = true;
    for (const Folder &folder : folders) {
        for (const pictures::Output &output : folder.outputs) {
            QStringList problems;
            // Each check reports by adding to its own problems list; an empty list means the file
            // passed, and only then is the summary printed.
            const QString summary = output.verify(folder.dir, problems);
            if (problems.isEmpty()) {
                out << QStringLiteral("ok   %1: %2\n").arg(output.fileName, summary);
            } else {
                out << QStringLiteral("FAIL %1: %2\n")
                           .arg(output.fileName, problems.join(QStringLiteral("; ")));
                allPassed = false;
            }
        }
    }
    out.flush();
    return allPassed;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing text needs a platform, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and painting on images need a QGuiApplication to exist.
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws the window's pictures and icon and the application icons, then "
                       "checks them."));
    parser.addHelpOption();
    const QCommandLineOption verifyOption(QStringLiteral("verify"),
                                          QStringLiteral("Check only, draw nothing."));
    parser.addOption(verifyOption);
    const QCommandLineOption iconsOption(
        QStringLiteral("icons"),
        QStringLiteral("Application icons folder (default: the source tree's)."),
        QStringLiteral("folder"), QString::fromUtf8(LOTSMAR_ICONS_DIR));
    parser.addOption(iconsOption);
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("Resources folder (default: the source tree's)."));
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList positional = parser.positionalArguments();
    const QDir resourcesFolder(positional.isEmpty() ? QString::fromUtf8(LOTSMAR_RESOURCES_DIR)
                                                    : positional.constFirst());
    // The badges, the reveal face and the window icon go to the resources folder; the application
    // icons go to the icons folder.
    const QList<Folder> folders = {
        {resourcesFolder, pictures::richtigOutputs() + pictures::falschOutputs() +
                              pictures::zeigAntwortOutputs() + pictures::windowIconOutputs()},
        {QDir(parser.value(iconsOption)), appicon::outputs()},
    };

    // Without --verify every file is drawn first; a failed draw ends the run with 1 before any
    // check. After drawing, the files are read back and checked in any case.
    if (!parser.isSet(verifyOption) && !drawAll(folders, err))
        return 1;
    return verifyAll(folders, out) ? 0 : 1;
}
