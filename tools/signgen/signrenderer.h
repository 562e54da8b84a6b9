#pragma once

#include "lettering.h"

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>

#include <optional>

// Renders sign drawings that share one set of shapes. Every shape file contributes the content of
// its <defs>; it is inserted into each sign before the sign is parsed, so a sign refers to the
// danger triangle, the ring or a bicycle with <use xlink:href="#id"/>. Its <lettering> elements
// become glyph outlines first.
class SignRenderer
{
public:
    SignRenderer(QByteArray sharedDefs, Lettering lettering);

    // A renderer with every shape file of `shapesDir` and the lettering faces they describe; none,
    // and *error, when a file cannot be read or lacks <defs>.
    static std::optional<SignRenderer> fromShapes(const QDir &shapesDir, QString *error);

    // The content of a shape file's <defs> element; empty when it has none.
    static QByteArray defsContent(const QByteArray &shapeFile);

    // The sign scaled to fit a square of `size` pixels on white, centred, with a margin of
    // about 2 pixels in 124 so that a frame drawn around the picture never touches the sign.
    // Returns a null image and sets *error when the drawing does not parse or uses anything
    // the renderer ignores.
    QImage render(const QByteArray &signSvg, int size, QString *error) const;

private:
    QByteArray m_sharedDefs;
    Lettering m_lettering;
};
