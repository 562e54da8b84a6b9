#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Writes lines of text on signs as outlines. A sign draws a line with
//
//   <lettering x="425" y="520" size="120" anchor="middle" fill="#000000" face="mittel">
//     ZONE 30</lettering>
//
// which expands, before the sign is parsed, into <use> elements of the face's glyphs placed by
// their advances and kerning pairs:
//   x, y       the start of the baseline (sign units); required
//   size       the cap height (sign units); required
//   anchor     start (default), middle or end: where x lies on the line
//   fill       the colour; default #000000
//   face       mittel (default; DIN 1451 Mittelschrift proportions) or eng (Engschrift)
//   max-width  optional: a longer line is narrowed to this width, its height kept
//   transform  optional: applied around the placed line, e.g. rotate(30 425 520)
// Leading and trailing white space of the text is dropped and inner runs count as one space.
// The faces and their metrics come from the <metadata> of a shape file (lettering.svg).
class Lettering
{
public:
    // Reads the <lettering-face> elements of a shape file; a file without any adds nothing.
    bool addFaces(const QByteArray &shapeFile, QString *error);

    // The sign with every <lettering> element replaced by its glyphs; a null array and *error
    // when an element is malformed or asks for a face or a character the faces lack.
    QByteArray expand(const QByteArray &signSvg, QString *error) const;

private:
    struct Glyph
    {
        QString id; // empty for a space
        double advance = 0.0;
    };
    struct Face
    {
        double capHeight = 100.0;
        QHash<char32_t, Glyph> glyphs;
        QHash<QString, double> kerning; // two characters -> adjustment
    };

    QByteArray expandElement(const QByteArray &element, QString *error) const;

    QHash<QString, Face> m_faces;
};
