// Typesets the help document: the HTML source laid out on A4 pages and written as PDF. Pictures
// in the source are looked up relative to the library folder the document ships in, but for the
// screenshot of the "Lernstand" window, which is made here.
#include "progressscreenshot.h"

#include <QApplication>

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHashFunctions>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <cstdio>

namespace {

void fail(const QString &message)
{
    std::fprintf(stderr, "helpdoc: %s\n", qPrintable(message));
}

// print() lays out a copy of the document, and the copy keeps added resources but does not
// load pictures through the base URL; so every picture is loaded here and added.
bool embedImages(QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            const QVariant image = document.resource(QTextDocument::ImageResource, name);
            if (image.isNull()) {
                fail(QStringLiteral("cannot load picture %1").arg(name.toString()));
                return false;
            }
            document.addResource(QTextDocument::ImageResource, name, image);
        }
    }
    return true;
}

// A ligature puts one glyph for "fl" or "ff" into the text layer, so that searching the document
// for "Auflösen" or "öffnen" finds nothing and copying yields U+FB02; it would also join letters
// across the parts of a compound. A letter spacing of 100 % changes no advance but turns
// ligatures off in the shaper.
void noLigatures(QTextDocument &document)
{
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    QTextCharFormat spacing;
    spacing.setFontLetterSpacingType(QFont::PercentageSpacing);
    spacing.setFontLetterSpacing(100);
    all.mergeCharFormat(spacing);
}

// The writer stamps the time of the run into the document information; blanking that entry
// with spaces of the same length keeps every object offset valid and the file identical from
// run to run.
bool removeCreationDate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray pdf = file.readAll();
    const qsizetype start = pdf.indexOf("/CreationDate (");
    const qsizetype end = start < 0 ? -1 : pdf.indexOf(')', start);
    if (end < 0)
        return true;
    pdf.replace(start, end + 1 - start, QByteArray(end + 1 - start, ' '));
    return file.seek(0) && file.write(pdf) == pdf.size();
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing is shown; the typesetting only needs the fonts.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The names of the embedded font subsets follow Qt's hashes; a fixed seed fixes them.
    QHashSeed::setDeterministicGlobalSeed();
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Typesets the help document as PDF."));
    parser.addHelpOption();
    const QCommandLineOption sourceOption(
        QStringLiteral("source"), QStringLiteral("HTML source of the document."),
        QStringLiteral("FILE"), QStringLiteral(LOTSMAR_HELP_SOURCE));
    const QCommandLineOption outOption(
        QStringLiteral("out"), QStringLiteral("PDF to write; pictures are found beside it."),
        QStringLiteral("FILE"), QStringLiteral(LOTSMAR_LIBRARY_DIR "/Lotsmar-Hilfe.pdf"));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Also write the screenshot of the Lernstand window to this PNG file."),
        QStringLiteral("FILE"));
    parser.addOptions({sourceOption, outOption, screenshotOption});
    parser.process(app);

    QFile source(parser.value(sourceOption));
    if (!source.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1").arg(source.fileName()));
        return 1;
    }
    const QString outPath = parser.value(outOption);

    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(outPath).absolutePath() + u'/'));
    const QImage screenshot = progressScreenshot(QFileInfo(outPath).absolutePath());
    if (parser.isSet(screenshotOption) && !screenshot.save(parser.value(screenshotOption))) {
        fail(QStringLiteral("cannot write %1").arg(parser.value(screenshotOption)));
        return 1;
    }
    // After the text: setting it drops the resources added before.
    document.setHtml(QString::fromUtf8(source.readAll()));
    // Looked up under the name resolved against the document's folder.
    document.addResource(QTextDocument::ImageResource,
                         document.baseUrl().resolved(QUrl(QStringLiteral("Lernstand.png"))),
                         screenshot);
    if (!embedImages(document))
        return 1;
    noLigatures(document);

    QPdfWriter writer(outPath);
    writer.setTitle(QStringLiteral("Lotsmar – Hilfe"));
    writer.setCreator(QStringLiteral("Lotsmar"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    document.print(&writer);
    if (!QFileInfo(outPath).isFile() || QFileInfo(outPath).size() == 0 ||
        !removeCreationDate(outPath)) {
        fail(QStringLiteral("cannot write %1").arg(outPath));
        return 1;
    }
    return 0;
}
