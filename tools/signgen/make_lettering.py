#!/usr/bin/python3
"""Writes shapes/lettering.svg: the glyphs that signs letter with, as SVG path outlines.

The outlines come from the Roadgeek 2014 faces (Debian package fonts-roadgeek, MIT licence),
which follow the road-sign lettering that DIN 1451 also descends from: Series C serves as the
"mittel" face (DIN 1451 Mittelschrift proportions, strokes a seventh of the cap height) and
Series B as the "eng" face (Engschrift proportions). The faces have no sharp s and no per-cent
sign; both are drawn here from their stroke geometry. The outlines are committed, so no picture
depends on a font being installed; run this again only to change the glyph set:

    apt-get install fonts-roadgeek python3-fonttools
    /usr/bin/python3 tools/signgen/make_lettering.py

A second run writes the same bytes again.
"""

import math
import os
import sys

from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

FONT_DIR = "/usr/share/fonts/truetype/roadgeek"

# name, glyph id prefix, font file, word space (cap height 100; the faces' own spaces are set
# for long-distance reading and leave words on small panels falling apart)
FACES = [
    ("mittel", "lt-m-", "RG2014C.ttf", 30.0),
    ("eng", "lt-e-", "RG2014B.ttf", 24.0),
]

# What signs need: digits, both alphabets with the German umlauts and sharp s, and the
# punctuation of weights, heights, times and additional panels.
CHARACTERS = (
    "0123456789"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    "ÄÖÜäöüß"
    " .,:-/()+!?'&%"
)

# Written with the glyph of another character.
ALIASES = {"\u2013": "-", "\u2010": "-", "\u2019": "'"}

CAP_HEIGHT = 100.0

# The faces kern only their fraction digits; these pairs close the worst gaps of sign words,
# in hundredths of the cap height for the "mittel" face (the "eng" face takes 0.8 of them).
KERNING = [
    ("T", "acemnorsuvwyz.,", -7.0),
    ("V", "aeo.,", -5.0),
    ("W", "aeo.,", -4.0),
    ("Y", "aeo.,", -6.0),
    ("AL", "TVWY", -6.0),
    ("TVWY", "A", -6.0),
    ("P", ".,", -8.0),
    ("7", ".,", -5.0),
    ("rvwy", ".,", -4.0),
    ("F", ".,", -6.0),
]


def fmt(value):
    """A coordinate to one decimal, without a trailing .0 or a negative zero."""
    text = "%.1f" % value
    if text.endswith(".0"):
        text = text[:-2]
    return "0" if text == "-0" else text


class SvgPathPen(BasePen):
    """Collects an outline as SVG path data, y pointing down, numbers to one decimal."""

    def __init__(self, glyph_set=None):
        super().__init__(glyph_set)
        self.parts = []

    def _point(self, pt):
        return fmt(pt[0]) + "," + fmt(pt[1])

    def _moveTo(self, pt):
        self.parts.append("M" + self._point(pt))

    def _lineTo(self, pt):
        self.parts.append("L" + self._point(pt))

    def _qCurveToOne(self, pt1, pt2):
        self.parts.append("Q" + self._point(pt1) + " " + self._point(pt2))

    def _curveToOne(self, pt1, pt2, pt3):
        self.parts.append("C" + " ".join(self._point(p) for p in (pt1, pt2, pt3)))

    def _closePath(self):
        self.parts.append("Z")

    def _endPath(self):
        pass

    def data(self):
        return " ".join(self.parts)


def glyph_id(prefix, char, glyph_name):
    if char.isascii() and char.isalnum():
        return prefix + char
    return prefix + glyph_name


def polygon_area(points):
    return 0.5 * sum(
        points[i][0] * points[(i + 1) % len(points)][1]
        - points[(i + 1) % len(points)][0] * points[i][1]
        for i in range(len(points))
    )


def stroke_outline(centre, width):
    """The outline of a smooth centre line stroked with square ends, counter-clockwise."""
    half = width / 2.0
    left, right = [], []
    for i, (x, y) in enumerate(centre):
        ax, ay = centre[max(i - 1, 0)]
        bx, by = centre[min(i + 1, len(centre) - 1)]
        dx, dy = bx - ax, by - ay
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * half, dx / length * half
        left.append((x + nx, y + ny))
        right.append((x - nx, y - ny))
    outline = left + right[::-1]
    # Same turning sense for every part, so overlapping parts add up under the nonzero rule.
    if polygon_area(outline) < 0:
        outline.reverse()
    return outline


def arc(cx, cy, rx, ry, start, end, step=5.0):
    """Points along an ellipse from angle start to end (degrees, y up), end included."""
    count = max(2, int(abs(end - start) / step) + 1)
    return [
        (cx + rx * math.cos(math.radians(a)), cy + ry * math.sin(math.radians(a)))
        for a in (start + (end - start) * i / (count - 1) for i in range(count))
    ]


def sharp_s(stem, squeeze, left):
    """ß as a stem carrying the two bowls of a 3, in cap-height units with y up."""
    h = stem / 2.0

    def sx(x):
        return left + h + (x - h) * squeeze

    upper_r = 16.0
    upper = [(h, 0.0), (h, 76.0)]
    upper += arc(23.0, 76.0, upper_r, upper_r, 180.0, 0.0)[1:]
    upper += [(39.0, 71.0)]
    upper += arc(27.0, 71.0, 12.0, 12.0, 0.0, -90.0)[1:]
    upper += [(22.0, 59.0)]
    lower = [(22.0, 59.0), (28.0, 59.0)]
    lower += arc(28.0, 45.0, 14.0, 14.0, 90.0, 0.0)[1:]
    lower += [(42.0, 21.0)]
    lower += arc(28.0, 21.0, 14.0, 14.0, 0.0, -90.0)[1:]
    lower += [(24.0, 7.0)]
    parts = []
    for line in (upper, lower):
        parts.append(stroke_outline([(sx(x), y) for x, y in line], stem))
    width = sx(42.0) + h
    return parts, width


def percent(stem, squeeze, left):
    """% as two upright rings and a slash, in cap-height units with y up."""
    ring_w, ring_h, ring_stroke = 30.0 * squeeze, 44.0, stem * 0.72
    bar = stem * 0.95
    width = 82.0 * squeeze
    parts = []
    for x0, y0 in ((0.0, 100.0 - ring_h), (width - ring_w, 0.0)):
        straight = ring_h / 2.0 - ring_w / 2.0
        cx, cy = left + x0 + ring_w / 2.0, y0 + ring_h / 2.0
        for r, turn in ((ring_w / 2.0, 1), (ring_w / 2.0 - ring_stroke, -1)):
            loop = arc(cx, cy + straight, r, r, 0.0, 180.0)
            loop += arc(cx, cy - straight, r, r, 180.0, 360.0)
            # The inner loop runs the other way round and so cuts the hole.
            parts.append(loop if turn > 0 else loop[::-1])
    x_low, x_high = left + width * 0.29, left + width * 0.71
    slant = (x_high - x_low) / 100.0
    offset = bar / 2.0 * math.sqrt(1.0 + slant * slant)
    slash = [
        (x_low - offset, 0.0),
        (x_low + offset, 0.0),
        (x_high + offset, 100.0),
        (x_high - offset, 100.0),
    ]
    parts.append(slash)
    return parts, width


def polygons_to_path(parts):
    out = []
    for points in parts:
        out.append(
            "M"
            + " L".join(fmt(x) + "," + fmt(-y) for x, y in points)
            + " Z"
        )
    return " ".join(out)


def xml_attr(text):
    return (
        text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;").replace(">", "&gt;")
    )


def build_face(name, prefix, file_name, space):
    font = TTFont(os.path.join(FONT_DIR, file_name))
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    bounds = BoundsPen(glyphs)
    glyphs[cmap[ord("H")]].draw(bounds)
    scale = CAP_HEIGHT / bounds.bounds[3]
    stem_pen = BoundsPen(glyphs)
    glyphs[cmap[ord("l")]].draw(stem_pen)
    stem = (stem_pen.bounds[2] - stem_pen.bounds[0]) * scale
    squeeze = 1.0 if name == "mittel" else 0.8

    paths = []
    metrics = []
    for char in CHARACTERS:
        if char == "ß":
            left = stem_pen.bounds[0] * scale
            parts, ink = sharp_s(stem, squeeze, left)
            gid = prefix + "germandbls"
            paths.append('<path id="%s" d="%s"/>' % (gid, polygons_to_path(parts)))
            advance = ink + left
            metrics.append((char, gid, advance))
            continue
        if char == "%":
            left = stem_pen.bounds[0] * scale * 0.6
            parts, ink = percent(stem, squeeze, left)
            gid = prefix + "percent"
            paths.append('<path id="%s" d="%s"/>' % (gid, polygons_to_path(parts)))
            metrics.append((char, gid, ink + 2.0 * left))
            continue
        glyph_name = cmap.get(ord(char))
        if glyph_name is None:
            raise SystemExit("%s has no glyph for %r" % (file_name, char))
        advance = font["hmtx"][glyph_name][0] * scale
        if char == " ":
            metrics.append((char, None, space))
            continue
        pen = SvgPathPen(glyphs)
        glyphs[glyph_name].draw(TransformPen(pen, (scale, 0, 0, -scale, 0, 0)))
        gid = glyph_id(prefix, char, glyph_name)
        paths.append('<path id="%s" d="%s"/>' % (gid, pen.data()))
        metrics.append((char, gid, advance))

    kerns = []
    for firsts, seconds, value in KERNING:
        for first in firsts:
            for second in seconds:
                kerns.append((first + second, value * squeeze))
    metric_lines = ['<lettering-face name="%s" cap-height="%s" stroke="%s">' % (
        name, fmt(CAP_HEIGHT), fmt(stem))]
    for char, gid, advance in metrics:
        ref = ' id="%s"' % gid if gid else ""
        metric_lines.append('  <glyph char="%s"%s advance="%s"/>' % (xml_attr(char), ref, fmt(advance)))
    for chars in ALIASES:
        target = next(m for m in metrics if m[0] == ALIASES[chars])
        metric_lines.append('  <glyph char="%s" id="%s" advance="%s"/>' % (
            xml_attr(chars), target[1], fmt(target[2])))
    for pair, value in kerns:
        metric_lines.append('  <kern pair="%s" value="%s"/>' % (xml_attr(pair), fmt(value)))
    metric_lines.append("</lettering-face>")
    return paths, metric_lines


HEADER = """<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     viewBox="0 -110 800 130">
<!-- Written by make_lettering.py; change that script, not this file.
     Outlines of the Roadgeek 2014 faces (Debian package fonts-roadgeek, MIT licence):
     "mittel" is Series C, "eng" is Series B; the sharp s and the per-cent sign are drawn for
     this set. Cap height 100 with the baseline on y 0. The colour comes from the fill of the
     element around the <use>. Signs write a line with the <lettering> element that signgen
     expands (see signgen's lettering.h); the advances and kerning pairs it uses stand in
     <metadata> below.

     The outlines: Copyright (c) 2014-2015 Sammi De Guzman

     Permission is hereby granted, free of charge, to any person obtaining a copy of this
     software and associated documentation files (the "Software"), to deal in the Software
     without restriction, including without limitation the rights to use, copy, modify, merge,
     publish, distribute, sublicense, and/or sell copies of the Software, and to permit persons
     to whom the Software is furnished to do so, subject to the following conditions:

     The above copyright notice and this permission notice shall be included in all copies or
     substantial portions of the Software.

     THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED,
     INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR
     PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE
     FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR
     OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER
     DEALINGS IN THE SOFTWARE. -->
<defs>
"""


def main():
    out_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "shapes", "lettering.svg")
    all_paths, all_metrics = [], []
    for name, prefix, file_name, space in FACES:
        paths, metric_lines = build_face(name, prefix, file_name, space)
        all_paths.append("<!-- face %s -->" % name)
        all_paths += paths
        all_metrics += metric_lines
    text = HEADER + "\n".join(all_paths) + "\n</defs>\n<metadata>\n" + "\n".join(all_metrics)
    text += "\n</metadata>\n</svg>\n"
    with open(out_path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    print("wrote %s" % out_path)


if __name__ == "__main__":
    sys.exit(main())
