// Lettering and pictograms of the bundled signs stand out from what lies under them: each of them,
// taken away, uncovers pixels that differ from it by a contrast of 3:1 at least (WCAG 2), at the
// size the gallery and the quiz show the pictures. Plates and coloured fields are the drawing's
// ground and are not measured: a yellow field on a white rim is as the real sign has it.

#include "signrenderer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int PictureSize = 124;
constexpr double LeastContrast = 3.0;
// The files of the shared pictograms; a sign's own pictogram is a group of shapes.
const QStringList PictogramFiles = {QStringLiteral("figures.svg"), QStringLiteral("road.svg"),
                                    QStringLiteral("vehicles.svg"), QStringLiteral("zz.svg")};

const QDir &sourcesDir()
{
    static const QDir dir(QStringLiteral(LOTSMAR_SIGNGEN_SOURCES));
    return dir;
}

const SignRenderer &renderer()
{
    static const SignRenderer shared = [] {
        QString error;
        std::optional<SignRenderer> loaded =
            SignRenderer::fromShapes(QDir(sourcesDir().filePath(QStringLiteral("shapes"))), &error);
        if (!loaded) {
            ADD_FAILURE() << error.toStdString();
            return SignRenderer({}, {});
        }
        return *loaded;
    }();
    return shared;
}

// A child element of the drawing's root, as a range of the source text.
struct Part
{
    qsizetype begin = 0;
    qsizetype end = 0;
    QString name;
    QString shape; // the shared shape a <use> draws
    QString id;    // when another part draws this one again
};

// The ids of the shared pictograms.
const QSet<QString> &pictogramShapes()
{
    static const QSet<QString> ids = [] {
        static const QRegularExpression id(QStringLiteral(R"re(<g id="([^"]+)")re"));
        QSet<QString> found;
        for (const QString &name : PictogramFiles) {
            QFile file(sourcesDir().filePath(QStringLiteral("shapes/") + name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            for (QRegularExpressionMatchIterator it = id.globalMatch(text); it.hasNext();)
                found.insert(it.next().captured(1));
        }
        return found;
    }();
    return ids;
}

bool isLetteringOrPictogram(const Part &part)
{
    return part.name.startsWith(u"lettering") || part.name == u"g" ||
           pictogramShapes().contains(part.shape);
}

// The sources are plain enough to be cut by their tags: no CDATA, no '>' inside a value.
std::vector<Part> parts(const QString &svg)
{
    static const QRegularExpression tag(QStringLiteral(R"(<!--.*?-->|<(/?)([\w:-]+)[^>]*?(/?)>)"),
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression href(QStringLiteral(R"re(xlink:href="([^"]*)")re"));
    static const QRegularExpression id(QStringLiteral(R"re(\bid="([^"]*)")re"));
    std::vector<Part> found;
    int depth = 0;
    Part current;
    for (QRegularExpressionMatchIterator it = tag.globalMatch(svg); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(2).isEmpty())
            continue; // a comment
        const bool closing = !match.captured(1).isEmpty();
        const bool empty = !match.captured(3).isEmpty();
        if (!closing && ++depth == 2) {
            current.begin = match.capturedStart();
            current.name = match.captured(2);
            current.id = id.match(match.captured()).captured(1);
            const QRegularExpressionMatch link = href.match(match.captured());
            if (current.name == u"use" && link.hasMatch()) {
                current.shape = link.captured(1).mid(1);
                current.name += u' ' + link.captured(1);
            }
        }
        if (!closing && depth == 2 && current.name == u"lettering" && !empty) {
            const qsizetype textEnd = svg.indexOf(u'<', match.capturedEnd());
            current.name += QStringLiteral(" \"%1\"").arg(
                svg.mid(match.capturedEnd(), textEnd - match.capturedEnd()).simplified());
        }
        if (closing || empty) {
            if (depth-- == 2) {
                current.end = match.capturedEnd();
                found.push_back(current);
                current = Part();
            }
        }
    }
    EXPECT_EQ(depth, 0) << "unbalanced tags";
    return found;
}

QImage draw(const QString &svg)
{
    QString error;
    const QImage image = renderer().render(svg.toUtf8(), PictureSize, &error);
    EXPECT_FALSE(image.isNull()) << error.toStdString();
    return image;
}

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb pixel)
{
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
           0.0722 * channel(qBlue(pixel));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool same(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
}

struct PartContrast
{
    int pixels = 0; // covered by the part alone and changed by it in the whole sign
    double median = 0.0;
};

// Measures one part against what it covers. The part's own pixels are those it paints alike on a
// white and on a black ground: its edges, blended with the ground, are left out.
PartContrast measure(const QString &svg, const std::vector<Part> &all, const Part &part)
{
    const qsizetype rootEnd = svg.indexOf(u'>', svg.indexOf(QStringLiteral("<svg"))) + 1;
    QString alone = svg.left(rootEnd) + QStringLiteral("<defs>");
    for (const Part &other : all) {
        if (!other.id.isEmpty() && other.begin != part.begin)
            alone += svg.mid(other.begin, other.end - other.begin);
    }
    alone += QStringLiteral("</defs>");
    alone += svg.mid(part.begin, part.end - part.begin);
    alone += QStringLiteral("</svg>");
    QString aloneOnBlack = alone;
    aloneOnBlack.insert(
        rootEnd,
        QStringLiteral(R"(<rect x="-100000" y="-100000" width="200000" height="200000"/>)"));
    QString without = svg;
    // A part that is drawn again elsewhere leaves an empty group of its name.
    without.replace(part.begin, part.end - part.begin,
                    part.id.isEmpty() ? QString() : QStringLiteral(R"(<g id="%1"/>)").arg(part.id));

    const QImage whole = draw(svg);
    const QImage uncovered = draw(without);
    const QImage onWhite = draw(alone);
    const QImage onBlack = draw(aloneOnBlack);
    PartContrast result;
    if (whole.isNull() || uncovered.isNull() || onWhite.isNull() || onBlack.isNull())
        return result;
    std::vector<double> ratios;
    for (int y = 0; y < PictureSize; ++y) {
        for (int x = 0; x < PictureSize; ++x) {
            const QRgb with = whole.pixel(x, y);
            const QRgb under = uncovered.pixel(x, y);
            if (same(with, under) || !same(onWhite.pixel(x, y), onBlack.pixel(x, y)))
                continue;
            ratios.push_back(contrast(with, under));
        }
    }
    result.pixels = int(ratios.size());
    if (!ratios.empty()) {
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        result.median = ratios[ratios.size() / 2];
    }
    return result;
}

std::vector<QString> signNames()
{
    std::vector<QString> names;
    const QDir signs(sourcesDir().filePath(QStringLiteral("signs")));
    for (const QString &file : signs.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        names.push_back(file.chopped(4));
    return names;
}

QString source(const QString &sign)
{
    QFile file(sourcesDir().filePath(QStringLiteral("signs/%1.svg").arg(sign)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << sign.toStdString();
    return QString::fromUtf8(file.readAll());
}

TEST(SignContrast, EveryLetteringAndPictogramStandsOut)
{
    const std::vector<QString> names = signNames();
    ASSERT_GT(names.size(), 200u);
    int measured = 0;
    for (const QString &sign : names) {
        const QString svg = source(sign);
        const std::vector<Part> all = parts(svg);
        ASSERT_FALSE(all.empty()) << sign.toStdString();
        // The first part is the plate.
        for (auto part = all.begin() + 1; part != all.end(); ++part) {
            if (!isLetteringOrPictogram(*part))
                continue;
            const PartContrast c = measure(svg, all, *part);
            if (c.pixels == 0)
                continue;
            ++measured;
            // Most of the part, not only its details, must stand out.
            EXPECT_GE(c.median, LeastContrast)
                << sign.toStdString() << ": " << part->name.toStdString() << " contrasts "
                << c.median << ":1 with what it covers";
        }
    }
    EXPECT_GT(measured, 200);
}

// The measure itself, on plates of one colour with one word: the blue of the plates takes white
// lettering but not black, as the WCAG ratios of the colours say.
struct GroundCase
{
    const char *name;
    const char *ground;
    const char *ink;
    double expected; // the WCAG ratio of the two colours
};

class Ground : public testing::TestWithParam<GroundCase>
{};

TEST_P(Ground, LetteringContrastIsTheRatioOfItsColours)
{
    const QString svg =
        QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 600 600">)"
                       R"(<rect width="600" height="600" fill="%1"/>)"
                       R"(<lettering x="300" y="400" size="240" anchor="middle" fill="%2">)"
                       R"(Hm</lettering></svg>)")
            .arg(QLatin1StringView(GetParam().ground), QLatin1StringView(GetParam().ink));
    const std::vector<Part> all = parts(svg);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].name, QStringLiteral("lettering \"Hm\""));
    const PartContrast c = measure(svg, all, all[1]);
    EXPECT_GT(c.pixels, 100);
    EXPECT_NEAR(c.median, GetParam().expected, 0.1);
}

INSTANTIATE_TEST_SUITE_P(SignContrast, Ground,
                         testing::Values(GroundCase{"BlackOnBlue", "#154889", "#000000", 2.32},
                                         GroundCase{"WhiteOnBlue", "#154889", "#FFFFFF", 9.05},
                                         GroundCase{"BlackOnWhite", "#FFFFFF", "#000000", 21.0},
                                         GroundCase{"BlackOnYellow", "#FAD201", "#000000", 14.29},
                                         GroundCase{"WhiteOnYellow", "#FAD201", "#FFFFFF", 1.47},
                                         GroundCase{"GreenOnBlack", "#000000", "#008754", 4.6}),
                         [](const testing::TestParamInfo<GroundCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
