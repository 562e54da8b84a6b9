#include "signrenderer.h"

#include <QFile>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The SVG renderer reports what it cannot draw only as log messages; collect them so that an
// unsupported element fails the run instead of silently missing from a picture.
QStringList *g_svgMessages = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void collectSvgMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (g_svgMessages != nullptr && context.category != nullptr &&
        qstrcmp(context.category, "qt.svg") == 0) {
        g_svgMessages->append(text);
        return;
    }
    if (g_previousHandler != nullptr)
        g_previousHandler(type, context, text);
}

class SvgMessageCollector
{
public:
    explicit SvgMessageCollector(QStringList *messages)
    {
        g_svgMessages = messages;
        g_previousHandler = qInstallMessageHandler(collectSvgMessages);
    }
    ~SvgMessageCollector()
    {
        qInstallMessageHandler(g_previousHandler);
        g_svgMessages = nullptr;
    }
    SvgMessageCollector(const SvgMessageCollector &) = delete;
    SvgMessageCollector &operator=(const SvgMessageCollector &) = delete;
};

} // namespace

SignRenderer::SignRenderer(QByteArray sharedDefs, Lettering lettering)
    : m_sharedDefs(std::move(sharedDefs)), m_lettering(std::move(lettering))
{}

std::optional<SignRenderer> SignRenderer::fromShapes(const QDir &shapesDir, QString *error)
{
    // In name order, so that the inserted text never changes between runs.
    const QStringList names =
        shapesDir.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        *error = QStringLiteral("no shape files in %1").arg(shapesDir.path());
        return std::nullopt;
    }
    QByteArray defs;
    Lettering lettering;
    for (const QString &name : names) {
        QFile file(shapesDir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(file.fileName());
            return std::nullopt;
        }
        const QByteArray content = file.readAll();
        const QByteArray inner = defsContent(content);
        if (inner.isEmpty()) {
            *error = QStringLiteral("%1 has no <defs>").arg(name);
            return std::nullopt;
        }
        defs += inner;
        QString faceError;
        if (!lettering.addFaces(content, &faceError)) {
            *error = QStringLiteral("%1: %2").arg(name, faceError);
            return std::nullopt;
        }
    }
    return SignRenderer(defs, lettering);
}

QByteArray SignRenderer::defsContent(const QByteArray &shapeFile)
{
    const qsizetype open = shapeFile.indexOf("<defs>");
    const qsizetype close = shapeFile.lastIndexOf("</defs>");
    if (open < 0 || close < open)
        return {};
    const qsizetype begin = open + qsizetype(sizeof("<defs>") - 1);
    return shapeFile.mid(begin, close - begin);
}

QImage SignRenderer::render(const QByteArray &signSvg, int size, QString *error) const
{
    QByteArray document = m_lettering.expand(signSvg, error);
    if (document.isNull())
        return {};
    const qsizetype root = document.indexOf("<svg");
    const qsizetype rootEnd = root < 0 ? -1 : document.indexOf('>', root);
    if (rootEnd < 0) {
        *error = QStringLiteral("no <svg> element");
        return {};
    }
    document.insert(rootEnd + 1, "<defs>" + m_sharedDefs + "</defs>");

    QStringList messages;
    const SvgMessageCollector collector(&messages);
    QSvgRenderer renderer;
    if (!renderer.load(document) || !renderer.isValid()) {
        messages.prepend(QStringLiteral("does not parse"));
        *error = messages.join(u"; ");
        return {};
    }
    const QRectF box = renderer.viewBoxF();
    if (box.isEmpty()) {
        *error = QStringLiteral("no viewBox");
        return {};
    }

    const int margin = std::max(1, static_cast<int>(std::lround(size * 2.0 / 124.0)));
    const double scale = (size - 2.0 * margin) / std::max(box.width(), box.height());
    const QSizeF drawn(box.width() * scale, box.height() * scale);
    const QRectF target(QPointF((size - drawn.width()) / 2.0, (size - drawn.height()) / 2.0),
                        drawn);

    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, target);
    painter.end();

    if (!messages.isEmpty()) {
        *error = messages.join(u"; ");
        return {};
    }
    return image;
}
