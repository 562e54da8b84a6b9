#include "signlib/platformerror.h"
#include "signlib/text.h"

#include "support/rowname.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace std::string_literals;

namespace {

using testsupport::rowName;

// trim, isBlank, lowerAsciiLetters and extensionOf on the same inputs.

struct TextHelperRow
{
    std::string name;
    std::string input;
    std::string trimmed;
    bool blank;
    std::string lowered;
    std::string extension;
};

class TextHelpers : public ::testing::TestWithParam<TextHelperRow>
{};

TEST_P(TextHelpers, FollowTheByteRules)
{
    const TextHelperRow &row = GetParam();
    EXPECT_EQ(signlib::trim(row.input), row.trimmed);
    EXPECT_EQ(signlib::isBlank(row.input), row.blank);
    EXPECT_EQ(signlib::lowerAsciiLetters(row.input), row.lowered);
    EXPECT_EQ(signlib::extensionOf(row.input), row.extension);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TextHelpers,
    ::testing::Values(
        TextHelperRow{"Empty", "", "", true, "", ""},
        TextHelperRow{"ControlsAndSpaces", " \t\r\n\x01 ", "", true, " \t\r\n\x01 ", ""},
        TextHelperRow{"PaddedKey", " \t101\r", "101", false, " \t101\r", ""},
        TextHelperRow{"NulIsTrimmed", "\0a\0"s, "a", false, "\0a\0"s, ""},
        TextHelperRow{"HighBytesAreNotBlank", "\xA0", "\xA0", false, "\xA0", ""},
        TextHelperRow{"LastDotCounts", "a.b.JPG", "a.b.JPG", false, "a.b.jpg", ".JPG"},
        TextHelperRow{"TrailingDot", "x.", "x.", false, "x.", "."},
        TextHelperRow{"DotFile", ".Jpg", ".Jpg", false, ".jpg", ".Jpg"},
        TextHelperRow{"OnlyAtoZLowered", "\xC4Z\xC3\x84[@", "\xC4Z\xC3\x84[@", false,
                      "\xC4z\xC3\x84[@", ""}),
    rowName<TextHelperRow>);

// StrToInt: texts that convert.

struct IntRow
{
    std::string name;
    std::string text;
    int value;
};

class StrToIntValid : public ::testing::TestWithParam<IntRow>
{};

TEST_P(StrToIntValid, Converts)
{
    EXPECT_EQ(signlib::StrToInt(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StrToIntValid,
    ::testing::Values(
        IntRow{"Zero", "0", 0}, IntRow{"Decimal", "769", 769},
        IntRow{"LeadingSpaces", "   713", 713}, IntRow{"Minus", " -12", -12},
        IntRow{"Plus", "+7", 7}, IntRow{"MinusZero", "-0", 0},
        IntRow{"LeadingZeros", "0000000000000000000042", 42}, IntRow{"Dollar", "$1F", 31},
        IntRow{"SmallX", "x1f", 31}, IntRow{"CapitalX", "X10", 16}, IntRow{"ZeroX", "0x10", 16},
        IntRow{"ZeroCapitalX", "0X7fffffff", INT_MAX}, IntRow{"SignBeforeDollar", "-$10", -16},
        IntRow{"SignBeforeZeroX", "+0x10", 16}, IntRow{"Max", "2147483647", INT_MAX},
        IntRow{"Min", "-2147483648", INT_MIN}, IntRow{"HexMin", "-$80000000", INT_MIN}),
    rowName<IntRow>);

// StrToInt: texts that fail, each with the conversion error naming the whole text.

struct BadIntRow
{
    std::string name;
    std::string text;
};

class StrToIntInvalid : public ::testing::TestWithParam<BadIntRow>
{};

TEST_P(StrToIntInvalid, ThrowsConversionError)
{
    const std::string &text = GetParam().text;
    try {
        const int value = signlib::StrToInt(text);
        ADD_FAILURE() << "converted to " << value;
    } catch (const signlib::PlatformError &error) {
        EXPECT_EQ(std::string(error.what()), "'" + text + "' ist kein gültiger Integerwert");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StrToIntInvalid,
    ::testing::Values(BadIntRow{"Empty", ""}, BadIntRow{"OnlySpaces", "   "},
                      BadIntRow{"TrailingSpace", "12 "}, BadIntRow{"InnerSpace", "1 2"},
                      BadIntRow{"LeadingTab", "\t5"}, BadIntRow{"SpaceAfterSign", "- 5"},
                      BadIntRow{"OnlySign", "-"}, BadIntRow{"TwoSigns", "+-1"},
                      BadIntRow{"Letters", "abc"}, BadIntRow{"TrailingLetter", "12a"},
                      BadIntRow{"Exponent", "1e3"}, BadIntRow{"DecimalPoint", "1.5"},
                      BadIntRow{"BareDollar", "$"}, BadIntRow{"BareZeroX", "0x"},
                      BadIntRow{"BareX", "X"}, BadIntRow{"BadHexDigit", "$1G"},
                      BadIntRow{"SignAfterPrefix", "0x-1"}, BadIntRow{"SuffixX", "10x"},
                      BadIntRow{"AboveMax", "2147483648"}, BadIntRow{"BelowMin", "-2147483649"},
                      BadIntRow{"HexAboveMax", "$80000000"}, BadIntRow{"HexAllOnes", "$FFFFFFFF"},
                      BadIntRow{"HexBelowMin", "-$80000001"},
                      BadIntRow{"Huge", "99999999999999999999999"},
                      BadIntRow{"Geometry", "769x713"}),
    rowName<BadIntRow>);

// IsValidUtf8.

struct Utf8Row
{
    std::string name;
    std::string bytes;
    bool valid;
};

class IsValidUtf8Table : public ::testing::TestWithParam<Utf8Row>
{};

TEST_P(IsValidUtf8Table, JudgesWellFormedness)
{
    EXPECT_EQ(signlib::isValidUtf8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IsValidUtf8Table,
    ::testing::Values(
        Utf8Row{"Empty", "", true}, Utf8Row{"Ascii", "101\tGefahrstelle\r\n", true},
        Utf8Row{"Nul", "a\0b"s, true}, Utf8Row{"Umlaut", "Gef\xC3\xA4lle", true},
        Utf8Row{"Euro", "\xE2\x82\xAC", true},
        Utf8Row{"LastBeforeSurrogates", "\xED\x9F\xBF", true},
        Utf8Row{"FourBytes", "\xF0\x9F\x9A\xA6", true},
        Utf8Row{"Maximum", "\xF4\x8F\xBF\xBF", true},
        Utf8Row{"Windows1252Umlaut", "Gef\xE4lle", false},
        Utf8Row{"OverlongNul", "\xC0\x80", false}, Utf8Row{"OverlongTwo", "\xC1\xBF", false},
        Utf8Row{"OverlongThree", "\xE0\x9F\xBF", false},
        Utf8Row{"OverlongFour", "\xF0\x8F\xBF\xBF", false},
        Utf8Row{"Surrogate", "\xED\xA0\x80", false},
        Utf8Row{"AboveMaximum", "\xF4\x90\x80\x80", false},
        Utf8Row{"LeadF5", "\xF5\x80\x80\x80", false}, Utf8Row{"ByteFF", "\xFF", false},
        Utf8Row{"LoneContinuation", "\x80", false}, Utf8Row{"TruncatedTwo", "a\xC3", false},
        Utf8Row{"TruncatedThree", "\xE2\x82", false}, Utf8Row{"BadSecondByte", "\xC3\x28", false},
        Utf8Row{"BadThirdByte", "\xE2\x82\x28", false}),
    rowName<Utf8Row>);

} // namespace
