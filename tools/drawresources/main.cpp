// Draws the window's pictures and icon into the resources folder and the desktop's application
// icons into the packaging folder, or checks the ones there.

#include "appicon.h"
#include "pictures.h"
#include "verify.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTextStream>

#include <exception>
#include <utility>

namespace {

bool writePng(QImage image, const QString &path, QTextStream &err)
{
    // The resolution would otherwise follow the screen; fixed, the files do not depend on it.
    const int dotsPerMeter = 3780; // 96 dpi
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QImageWriter writer(path, "png");
    if (!writer.write(image)) {
        err << QStringLiteral("cannot write %1: %2\n").arg(path, writer.errorString());
        return false;
    }
    return true;
}

bool writeSvg(const QByteArray &svg, const QString &path, QTextStream &err)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(svg) != svg.size()) {
        err << QStringLiteral("cannot write %1: %2\n").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing text needs a platform, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    const QString folder =
        positional.isEmpty() ? QString::fromUtf8(LOTSMAR_RESOURCES_DIR) : positional.constFirst();
    const QDir iconsFolder(parser.value(iconsOption));

    if (!parser.isSet(verifyOption)) {
        // The window's pictures at each scale they come in.
        const QList<std::pair<QString, QImage (*)(int)>> scalable = {
            {QStringLiteral("richtig.png"), &pictures::drawRichtig},
            {QStringLiteral("falsch.png"), &pictures::drawFalsch},
            {QStringLiteral("zeigantwort.png"), &pictures::drawReveal},
        };
        try {
            for (const auto &[name, draw] : scalable) {
                for (const int scale : {1, 2}) {
                    const QString path =
                        QDir(folder).filePath(pictures::scaledFileName(name, scale));
                    if (!writePng(draw(scale), path, err))
                        return 1;
                }
            }
            if (!writePng(pictures::drawIcon(), QDir(folder).filePath(QStringLiteral("lotsmar.png")),
                          err))
                return 1;
            for (const int size : appicon::iconSizes()) {
                if (!writePng(appicon::drawPng(size), iconsFolder.filePath(appicon::pngName(size)),
                              err))
                    return 1;
            }
            if (!writeSvg(appicon::drawSvg(), iconsFolder.filePath(appicon::svgName()), err))
                return 1;
        } catch (const std::exception &e) {
            err << QString::fromUtf8(e.what()) << '\n';
            return 1;
        }
    }
    const bool windowPicturesPassed = pictures::verifyFolder(folder, out);
    const bool appIconsPassed = pictures::verifyAppIconFolder(iconsFolder.path(), out);
    return windowPicturesPassed && appIconsPassed ? 0 : 1;
}
