// The meanings the Lernstand window names for the keys a sign was taken for, read from a group's
// catalogue in every encoding the answer list reads.
#include "progress/catalogue.h"

#include "support/files.h"
#include "support/rowname.h"
#include "support/tempdir.h"
#include "support/utf16.h"

#include <gtest/gtest.h>

namespace {

using testsupport::rowName;

struct CatalogueRow
{
    std::string name;
    std::string bytes;
    std::map<std::string, QString> meanings;
};

class CatalogueMeanings : public ::testing::TestWithParam<CatalogueRow>
{};

TEST_P(CatalogueMeanings, AreTheMeaningsByTheirTrimmedKeys)
{
    const testsupport::TempDir folder;
    const std::string path = folder.filePath("text.txt");
    testsupport::writeText(path, GetParam().bytes);
    EXPECT_EQ(progress::catalogueMeanings(path), GetParam().meanings);
}

const QString Ueberholverbot = QStringLiteral("Überholverbot");

INSTANTIATE_TEST_SUITE_P(
    Rows, CatalogueMeanings,
    ::testing::Values(
        CatalogueRow{"Windows1252",
                     "276\t\xDC"
                     "berholverbot\r\n",
                     {{"276", Ueberholverbot}}},
        CatalogueRow{"Utf8",
                     "276\t\xC3\x9C"
                     "berholverbot\n",
                     {{"276", Ueberholverbot}}},
        CatalogueRow{"Utf16WithMark",
                     testsupport::utf16WithMark(u"276\t\u00DCberholverbot\r\n"),
                     {{"276", Ueberholverbot}}},
        CatalogueRow{"BlanksAroundTheKey", " 206 \tHalt\r\n", {{"206", QStringLiteral("Halt")}}},
        CatalogueRow{"FirstLineOfAKeyAndNoLineWithoutTab",
                     "101\tGefahrstelle\r\nOhne Tabulator\r\n101\tZweite\r\n\t\tLeer\r\n",
                     {{"101", QStringLiteral("Gefahrstelle")}}}),
    rowName<CatalogueRow>);

TEST(CatalogueMeaningsOfAMissingFile, AreNone)
{
    const testsupport::TempDir folder;
    EXPECT_TRUE(progress::catalogueMeanings(folder.filePath("text.txt")).empty());
}

} // namespace
