#include "lettering.h"

#include <QXmlStreamReader>

namespace {

// Enough for a hundredth of a pixel at any size signgen draws.
QString number(double value)
{
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0" ? QStringLiteral("0") : text;
}

bool readNumber(const QXmlStreamAttributes &attributes, QLatin1String name, double *value)
{
    bool ok = false;
    *value = attributes.value(name).toDouble(&ok);
    return ok;
}

} // namespace

bool Lettering::addFaces(const QByteArray &shapeFile, QString *error)
{
    QXmlStreamReader xml(shapeFile);
    Face *face = nullptr;
    QString faceName;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"lettering-face") {
            face = nullptr;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"lettering-face") {
            faceName = attributes.value(QLatin1String("name")).toString();
            if (faceName.isEmpty() || m_faces.contains(faceName)) {
                *error =
                    QStringLiteral("lettering face \"%1\" unnamed or named twice").arg(faceName);
                return false;
            }
            face = &m_faces[faceName];
            if (!readNumber(attributes, QLatin1String("cap-height"), &face->capHeight) ||
                face->capHeight <= 0.0) {
                *error = QStringLiteral("lettering face %1: no cap-height").arg(faceName);
                return false;
            }
        } else if (face != nullptr && xml.name() == u"glyph") {
            const QList<uint> chars = attributes.value(QLatin1String("char")).toString().toUcs4();
            Glyph glyph;
            glyph.id = attributes.value(QLatin1String("id")).toString();
            if (chars.size() != 1 ||
                !readNumber(attributes, QLatin1String("advance"), &glyph.advance)) {
                *error = QStringLiteral("lettering face %1: glyph on line %2 wants one char "
                                        "and an advance")
                             .arg(faceName)
                             .arg(xml.lineNumber());
                return false;
            }
            face->glyphs.insert(chars.front(), glyph);
        } else if (face != nullptr && xml.name() == u"kern") {
            const QString pair = attributes.value(QLatin1String("pair")).toString();
            double value = 0.0;
            if (pair.toUcs4().size() != 2 ||
                !readNumber(attributes, QLatin1String("value"), &value)) {
                *error = QStringLiteral("lettering face %1: kern on line %2 wants a pair of "
                                        "chars and a value")
                             .arg(faceName)
                             .arg(xml.lineNumber());
                return false;
            }
            face->kerning.insert(pair, value);
        }
    }
    if (xml.hasError()) {
        *error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    return true;
}

QByteArray Lettering::expand(const QByteArray &signSvg, QString *error) const
{
    static const QByteArray open = "<lettering";
    static const QByteArray close = "</lettering>";
    QByteArray result;
    qsizetype from = 0;
    while (true) {
        qsizetype start = signSvg.indexOf(open, from);
        // Skip longer names that merely begin the same way.
        while (start >= 0 && start + open.size() < signSvg.size() &&
               !QChar::isSpace(uchar(signSvg.at(start + open.size()))) &&
               signSvg.at(start + open.size()) != '>') {
            start = signSvg.indexOf(open, start + 1);
        }
        if (start < 0)
            break;
        const qsizetype tagEnd = signSvg.indexOf('>', start);
        const qsizetype end = signSvg.indexOf(close, start);
        if (tagEnd > 0 && signSvg.at(tagEnd - 1) == '/') {
            *error = QStringLiteral("<lettering/> without text");
            return {};
        }
        if (end < 0) {
            *error = QStringLiteral("<lettering> without </lettering>");
            return {};
        }
        const QByteArray expanded =
            expandElement(signSvg.mid(start, end + close.size() - start), error);
        if (expanded.isNull())
            return {};
        result += signSvg.mid(from, start - from);
        result += expanded;
        from = end + close.size();
    }
    result += signSvg.mid(from);
    return result;
}

QByteArray Lettering::expandElement(const QByteArray &element, QString *error) const
{
    QXmlStreamReader xml(element);
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
    }
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString text = xml.readElementText().simplified();
    if (xml.hasError()) {
        *error = QStringLiteral("<lettering>: %1").arg(xml.errorString());
        return {};
    }

    double x = 0.0;
    double y = 0.0;
    double size = 0.0;
    if (!readNumber(attributes, QLatin1String("x"), &x) ||
        !readNumber(attributes, QLatin1String("y"), &y) ||
        !readNumber(attributes, QLatin1String("size"), &size) || size <= 0.0) {
        *error = QStringLiteral("<lettering> \"%1\": wants x, y and a positive size").arg(text);
        return {};
    }
    const QString faceName = attributes.hasAttribute(QLatin1String("face"))
                                 ? attributes.value(QLatin1String("face")).toString()
                                 : QStringLiteral("mittel");
    const auto face = m_faces.constFind(faceName);
    if (face == m_faces.constEnd()) {
        *error = QStringLiteral("<lettering> \"%1\": no face \"%2\"").arg(text, faceName);
        return {};
    }
    const QString anchor = attributes.hasAttribute(QLatin1String("anchor"))
                               ? attributes.value(QLatin1String("anchor")).toString()
                               : QStringLiteral("start");
    double anchorShare = 0.0;
    if (anchor == u"middle") {
        anchorShare = 0.5;
    } else if (anchor == u"end") {
        anchorShare = 1.0;
    } else if (anchor != u"start") {
        *error = QStringLiteral("<lettering> \"%1\": anchor \"%2\" is not start, middle or end")
                     .arg(text, anchor);
        return {};
    }

    QString uses;
    double pen = 0.0;
    char32_t previous = 0;
    for (const uint c : text.toUcs4()) {
        const char32_t code = c;
        const auto glyph = face->glyphs.constFind(code);
        if (glyph == face->glyphs.constEnd()) {
            *error = QStringLiteral("<lettering> \"%1\": face %2 has no \"%3\"")
                         .arg(text, faceName, QString::fromUcs4(&code, 1));
            return {};
        }
        if (previous != 0) {
            const char32_t pair[2] = {previous, code};
            pen += face->kerning.value(QString::fromUcs4(pair, 2), 0.0);
        }
        if (!glyph->id.isEmpty()) {
            uses += QStringLiteral("<use xlink:href=\"#%1\"").arg(glyph->id);
            if (pen != 0.0)
                uses += QStringLiteral(" x=\"%1\"").arg(number(pen));
            uses += QStringLiteral("/>");
        }
        pen += glyph->advance;
        previous = code;
    }

    const double scale = size / face->capHeight;
    double scaleX = scale;
    double maxWidth = 0.0;
    if (attributes.hasAttribute(QLatin1String("max-width"))) {
        if (!readNumber(attributes, QLatin1String("max-width"), &maxWidth) || maxWidth <= 0.0) {
            *error =
                QStringLiteral("<lettering> \"%1\": max-width is no positive number").arg(text);
            return {};
        }
        if (pen * scale > maxWidth)
            scaleX = maxWidth / pen;
    }
    const double left = x - anchorShare * pen * scaleX;

    QString transform = attributes.value(QLatin1String("transform")).toString();
    if (!transform.isEmpty())
        transform += u' ';
    transform += QStringLiteral("translate(%1 %2) scale(%3 %4)")
                     .arg(number(left), number(y), number(scaleX), number(scale));
    const QString fill = attributes.hasAttribute(QLatin1String("fill"))
                             ? attributes.value(QLatin1String("fill")).toString()
                             : QStringLiteral("#000000");
    return QStringLiteral("<g fill=\"%1\" fill-rule=\"nonzero\" stroke=\"none\" "
                          "transform=\"%2\">%3</g>")
        .arg(fill.toHtmlEscaped(), transform.toHtmlEscaped(), uses)
        .toUtf8();
}
