// The rules of the settings file's stored size and group: the texts, the number conversion and
// the ranges.
#include "signlib/savedsettings.h"

#include "support/rowname.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace signlib {

void PrintTo(const OuterSize &size, std::ostream *out)
{
    *out << size.width << " x " << size.height;
}

} // namespace signlib

namespace {

using signlib::OuterSize;
using testsupport::rowName;

// The window's least outer size (its least width, and the height that shows one gallery row)
// and a screen larger than it.
constexpr OuterSize Least{560, 150};
constexpr OuterSize Screen{1280, 1000};

struct SizeRow
{
    std::string name;
    std::string stored;
    std::optional<OuterSize> size;
    OuterSize available = Screen;
};

class SavedOuterSize : public ::testing::TestWithParam<SizeRow>
{};

TEST_P(SavedOuterSize, IsTwoNumbersLimitedToTheScreenAndTheLeastSize)
{
    const SizeRow &row = GetParam();
    EXPECT_EQ(signlib::savedOuterSize(row.stored, Least, row.available), row.size);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SavedOuterSize,
    ::testing::Values(
        SizeRow{"Designed", "769x713", OuterSize{769, 713}},
        SizeRow{"Smaller", "700x600", OuterSize{700, 600}},
        SizeRow{"HexadecimalAndLeadingBlanks", "  780x$1F4", OuterSize{780, 500}},
        SizeRow{"HeightOfFiveCharactersTallerThanTheScreen", "780x1234567",
                OuterSize{780, Screen.height}},
        SizeRow{"OnlyFiveCharactersOfTheHeightCount", "700x0000600", OuterSize{700, 150}},
        SizeRow{"NarrowerThanTheLeastWidth", "500x400", OuterSize{560, 400}},
        // Out of range: limited.
        SizeRow{"LargestNumbers", "2147483647x99999", Screen},
        SizeRow{"SmallestWidth", "-2147483648x500", OuterSize{560, 500}},
        SizeRow{"Zero", "0x0", Least}, SizeRow{"Negative", "-50x-50", Least},
        SizeRow{"SmallestHeight", "600x-2147483648", OuterSize{600, 150}},
        SizeRow{"ScreenSmallerThanTheLeastSize", "700x600", Least, OuterSize{400, 100}},
        // Not two numbers: no size, the window keeps its own.
        SizeRow{"Empty", "", std::nullopt}, SizeRow{"CapitalX", "769X713", std::nullopt},
        SizeRow{"NoWidth", "x713", std::nullopt}, SizeRow{"NoX", "769", std::nullopt},
        SizeRow{"SecondX", "800x600x", std::nullopt},
        SizeRow{"LetterInTheHeight", "800x60a", std::nullopt},
        SizeRow{"BlanksAroundTheX", "800 x 600", std::nullopt},
        SizeRow{"WidthBeyondTheNumberRange", "2147483648x600", std::nullopt}),
    rowName<SizeRow>);

TEST(StoredSizeText, IsReadBackAsTheSameSize)
{
    for (const OuterSize size : {OuterSize{769, 713}, Least, Screen}) {
        const std::string text = signlib::storedSizeText(size);
        EXPECT_EQ(text, std::to_string(size.width) + "x" + std::to_string(size.height));
        EXPECT_EQ(signlib::savedOuterSize(text, Least, Screen), size) << text;
    }
}

struct GroupRow
{
    std::string name;
    std::string stored;
    int selected;
    int count = 2;
};

class SavedGroupIndex : public ::testing::TestWithParam<GroupRow>
{};

TEST_P(SavedGroupIndex, SelectsTheStoredEntryOrTheFirstOrNone)
{
    const GroupRow &row = GetParam();
    EXPECT_EQ(signlib::savedGroupIndex(row.stored, row.count), row.selected);
}

INSTANTIATE_TEST_SUITE_P(Rows, SavedGroupIndex,
                         ::testing::Values(GroupRow{"First", "0", 0}, GroupRow{"Second", "1", 1},
                                           GroupRow{"BeyondTheListSelectsTheFirst", "7", 0},
                                           GroupRow{"JustBeyondTheListSelectsTheFirst", "2", 0},
                                           GroupRow{"FurtherGroupCounts", "2", 2, 3},
                                           GroupRow{"MinusOneSelectsNone", "-1", -1},
                                           GroupRow{"NegativeSelectsNone", "-5", -1},
                                           GroupRow{"Hexadecimal", "$1", 1},
                                           // Not a number: the first, as if none were stored.
                                           GroupRow{"Word", "eins", 0},
                                           GroupRow{"TrailingLetter", "1a", 0},
                                           GroupRow{"Empty", "", 0}),
                         rowName<GroupRow>);

} // namespace
