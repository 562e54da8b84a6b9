// Lines of text written on signs with <lettering>, expanded into placed glyph outlines.

#include "lettering.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <string>

namespace {

// A face with round numbers: "AB" is 60 - 5 + 50 = 105 wide at cap height 100.
const QByteArray SmallFace = R"(<svg><defs/><metadata>
<lettering-face name="mittel" cap-height="100">
  <glyph char="A" id="t-A" advance="60"/>
  <glyph char="B" id="t-B" advance="50"/>
  <glyph char="Ä" id="t-Ae" advance="60"/>
  <glyph char=" " advance="30"/>
  <kern pair="AB" value="-5"/>
</lettering-face>
<lettering-face name="eng" cap-height="50">
  <glyph char="A" id="e-A" advance="20"/>
</lettering-face>
</metadata></svg>)";

Lettering smallFace()
{
    Lettering lettering;
    QString error;
    EXPECT_TRUE(lettering.addFaces(SmallFace, &error)) << error.toStdString();
    return lettering;
}

std::string expanded(const Lettering &lettering, const QByteArray &sign)
{
    QString error;
    const QByteArray result = lettering.expand(sign, &error);
    if (result.isNull())
        return "error: " + error.toStdString();
    return result.toStdString();
}

struct ExpansionCase
{
    const char *name;
    const char *sign;
    const char *expected;
};

class Expansion : public testing::TestWithParam<ExpansionCase>
{};

TEST_P(Expansion, PlacesGlyphs)
{
    EXPECT_EQ(expanded(smallFace(), GetParam().sign), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lettering, Expansion,
    testing::Values(
        ExpansionCase{"StartWithKerning",
                      R"~(<svg><lettering x="10" y="200" size="50">AB</lettering></svg>)~",
                      R"~(<svg><g fill="#000000" fill-rule="nonzero" stroke="none" )~"
                      R"~(transform="translate(10 200) scale(0.5 0.5)"><use xlink:href="#t-A"/>)~"
                      R"~(<use xlink:href="#t-B" x="55"/></g></svg>)~"},
        ExpansionCase{"MiddleWithSpaceAndUmlaut",
                      // "A Ä" is 60 + 30 + 60 = 150 wide, 300 at size 200.
                      R"~(<svg><lettering x="400" y="0" size="200" anchor="middle" )~"
                      R"~(fill="#ffffff">  A   Ä </lettering></svg>)~",
                      R"~(<svg><g fill="#ffffff" fill-rule="nonzero" stroke="none" )~"
                      R"~(transform="translate(250 0) scale(2 2)"><use xlink:href="#t-A"/>)~"
                      R"~(<use xlink:href="#t-Ae" x="90"/></g></svg>)~"},
        ExpansionCase{"EndNarrowedToMaxWidth",
                      // 105 wide at size 100 narrowed to 52.5: half the width, full height.
                      R"~(<svg><lettering x="100" y="50" size="100" anchor="end" )~"
                      R"~(max-width="52.5">AB</lettering></svg>)~",
                      R"~(<svg><g fill="#000000" fill-rule="nonzero" stroke="none" )~"
                      R"~(transform="translate(47.5 50) scale(0.5 1)"><use xlink:href="#t-A"/>)~"
                      R"~(<use xlink:href="#t-B" x="55"/></g></svg>)~"},
        ExpansionCase{"ShortLineKeepsItsWidth",
                      R"~(<svg><lettering x="0" y="0" size="100" max-width="500">B</lettering>)~"
                      R"~(</svg>)~",
                      R"~(<svg><g fill="#000000" fill-rule="nonzero" stroke="none" )~"
                      R"~(transform="translate(0 0) scale(1 1)"><use xlink:href="#t-B"/></g>)~"
                      R"~(</svg>)~"},
        ExpansionCase{"OtherFaceAndTransform",
                      R"~(<svg><lettering x="5" y="6" size="100" face="eng" )~"
                      R"~(transform="rotate(30 5 6)">AA</lettering></svg>)~",
                      R"~(<svg><g fill="#000000" fill-rule="nonzero" stroke="none" )~"
                      R"~(transform="rotate(30 5 6) translate(5 6) scale(2 2)">)~"
                      R"~(<use xlink:href="#e-A"/><use xlink:href="#e-A" x="20"/></g></svg>)~"},
        ExpansionCase{"TwoLinesAndOtherElementsKept",
                      R"~(<svg><letteringx/><lettering x="0" y="0" size="100">A</lettering>)~"
                      R"~(<rect/><lettering x="0" y="9" size="100">B</lettering></svg>)~",
                      R"~(<svg><letteringx/><g fill="#000000" fill-rule="nonzero" stroke="none" )~"
                      R"~(transform="translate(0 0) scale(1 1)"><use xlink:href="#t-A"/></g>)~"
                      R"~(<rect/><g fill="#000000" fill-rule="nonzero" stroke="none" )~"
                      R"~(transform="translate(0 9) scale(1 1)"><use xlink:href="#t-B"/></g>)~"
                      R"~(</svg>)~"},
        ExpansionCase{"MissingCharacter",
                      R"~(<svg><lettering x="0" y="0" size="10">AC</lettering></svg>)~",
                      R"~(error: <lettering> "AC": face mittel has no "C")~"},
        ExpansionCase{"MissingFace",
                      R"~(<svg><lettering x="0" y="0" size="10" face="fett">A</lettering></svg>)~",
                      R"~(error: <lettering> "A": no face "fett")~"},
        ExpansionCase{"MissingSize", R"~(<svg><lettering x="0" y="0">A</lettering></svg>)~",
                      R"~(error: <lettering> "A": wants x, y and a positive size)~"},
        ExpansionCase{"BadAnchor",
                      R"~(<svg><lettering x="0" y="0" size="1" anchor="left">A</lettering></svg>)~",
                      R"~(error: <lettering> "A": anchor "left" is not start, middle or end)~"},
        ExpansionCase{"Unclosed", R"~(<svg><lettering x="0" y="0" size="1">A</svg>)~",
                      R"~(error: <lettering> without </lettering>)~"},
        ExpansionCase{"Empty", R"~(<svg><lettering x="0" y="0" size="1"/><text>A</text></svg>)~",
                      R"~(error: <lettering/> without text)~"}),
    [](const testing::TestParamInfo<ExpansionCase> &info) { return info.param.name; });

TEST(LetteringFaces, RejectsAFaceNamedTwice)
{
    Lettering lettering = smallFace();
    QString error;
    EXPECT_FALSE(lettering.addFaces(SmallFace, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The shared faces write what signs say, and every glyph they place is drawn in the file.
TEST(SharedLettering, WritesSignWordsWithDrawnGlyphs)
{
    QFile file(QStringLiteral(LOTSMAR_SHAPES_DIR "/lettering.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray shapes = file.readAll();
    Lettering lettering;
    QString error;
    ASSERT_TRUE(lettering.addFaces(shapes, &error)) << error.toStdString();

    QSet<QString> drawn;
    const QRegularExpression pathId(QStringLiteral(R"~(<path id="([^"]+)")~"));
    for (const QRegularExpressionMatch &match : pathId.globalMatch(QString::fromUtf8(shapes)))
        drawn.insert(match.captured(1));

    const QString words = QStringLiteral(
        "STOP ZONE 30 7,5t 3,8m Musterstadt bei Nässe Anlieger frei 6-18 h 6–18 h ÄÖÜäöüß "
        "12% (Ende) 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz !?/+:'&.");
    const qsizetype glyphs = words.size() - words.count(u' ');
    const QRegularExpression useId(QStringLiteral(R"~(xlink:href="#([^"]+)")~"));
    for (const QString &face : {QStringLiteral("mittel"), QStringLiteral("eng")}) {
        const QString sign =
            QStringLiteral(R"~(<svg><lettering x="0" y="0" size="100" face="%1">%2</lettering>)~"
                           "</svg>")
                .arg(face, words.toHtmlEscaped());
        const QByteArray result = lettering.expand(sign.toUtf8(), &error);
        ASSERT_FALSE(result.isNull()) << face.toStdString() << ": " << error.toStdString();
        qsizetype uses = 0;
        for (const QRegularExpressionMatch &match : useId.globalMatch(QString::fromUtf8(result))) {
            EXPECT_TRUE(drawn.contains(match.captured(1))) << match.captured(1).toStdString();
            ++uses;
        }
        EXPECT_EQ(uses, glyphs) << face.toStdString();
    }
}

} // namespace
