/*
 * Tests nameLess as the name ordering and simpleUpperCase as a one-to-one code point mapping. Each
 * order row checks that its first name sorts before its second and that the relation is strict,
 * while each upper-case row maps a single code point.
 */
#include "signlib/nameorder.h"

#include "support/rowname.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::rowName;

// Each row: two names, the first of which sorts before the second.
struct OrderRow
{
    std::string name;
    std::string before;
    std::string after;
};

class NameOrder : public ::testing::TestWithParam<OrderRow>
{};

// Checks the properties a comparator needs for sorting: before < after, not after < before, and
// never a name < itself.
TEST_P(NameOrder, FirstSortsBeforeSecond)
{
    const OrderRow &row = GetParam();
    EXPECT_TRUE(signlib::nameLess(row.before, row.after));
    EXPECT_FALSE(signlib::nameLess(row.after, row.before));
    EXPECT_FALSE(signlib::nameLess(row.before, row.before));
}

// Names compare code point by code point after upper-casing, and raw bytes decide only when the
// upper-cased forms are equal, as in SameButCaseByBytes. Underscore follows every letter, and
// bytes outside valid UTF-8 are compared as they stand without upper-casing.
INSTANTIATE_TEST_SUITE_P(
    Rows, NameOrder,
    ::testing::Values(OrderRow{"HyphenBeforeDot", "101-10.jpg", "101.jpg"},
                      OrderRow{"DotBeforeDigit", "101.jpg", "1010-68.jpg"},
                      OrderRow{"DigitByDigit", "1010-68.jpg", "102.jpg"},
                      OrderRow{"ShorterFirst", "a.jp", "A.jpg"},
                      OrderRow{"LetterCaseIgnored", "A.jpg", "b.jpg"},
                      OrderRow{"UnderscoreAfterCapitals", "b.jpg", "_x.jpg"},
                      OrderRow{"UnderscoreAfterLowerCase", "Z.jpg", "_x.jpg"},
                      OrderRow{"SameButCaseByBytes", "A.jpg", "a.jpg"},
                      OrderRow{"UmlautAfterZ", "Zebra", "\xC3\xA4rger"},       // Zebra < ärger
                      OrderRow{"UmlautCaseIgnored", "\xC3\x84x", "\xC3\xA4y"}, // Äx < äy
                      OrderRow{"SharpSAfterCapitalUmlauts", "\xC3\xB6", "\xC3\x9F"}, // ö (Ö) < ß
                      OrderRow{"YDiaeresisUpperCased", "\xC4\x80", "\xC3\xBF"},      // Ā < ÿ (Ÿ)
                      OrderRow{"LatinExtendedA", "\xC4\x8Dx", "\xC4\x8Cy"},          // čx < Čy
                      OrderRow{"DotlessIIsI", "\xC4\xB1x", "Iy"},                    // ıx < Iy
                      OrderRow{"GreekCaseIgnored", "\xCE\xB1x", "\xCE\x91y"},        // αx < Αy
                      OrderRow{"FinalSigmaIsSigma", "\xCF\x82x", "\xCE\xA3y"},       // ςx < Σy
                      OrderRow{"CyrillicCaseIgnored", "\xD0\xB6x", "\xD0\x96y"},     // жx < Жy
                      OrderRow{"CyrillicIoBeforeA", "\xD1\x91", "\xD0\xB0"},  // ё (Ё U+0401) < а
                      OrderRow{"StrayByteAsItIs", "\xC4x", "\xC3\xA4y"},      // 0xC4 x < Äy
                      OrderRow{"StrayByteNotUpperCased", "\xC3\xA4", "\xE4"}, // Ä (C4) < 0xE4
                      OrderRow{"StrayByteBeforeCyrillic", "\xFF", "\xD0\x90"}), // 0xFF < А
    rowName<OrderRow>);

struct UpperRow
{
    std::string name;
    char32_t lower;
    char32_t upper;
};

class SimpleUpperCase : public ::testing::TestWithParam<UpperRow>
{};

// Each code point maps to exactly one code point; letters with no single-code-point capital map to
// themselves.
TEST_P(SimpleUpperCase, MapsOneCodePoint)
{
    EXPECT_EQ(signlib::simpleUpperCase(GetParam().lower), GetParam().upper);
}

// Some mappings leave their block, as LongS maps to ASCII 'S', and the Beyond row expects its code
// point back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, SimpleUpperCase,
    ::testing::Values(UpperRow{"AsciiLetter", U'q', U'Q'}, UpperRow{"AsciiCapital", U'Q', U'Q'},
                      UpperRow{"Digit", U'7', U'7'}, UpperRow{"Umlaut", 0xE4, 0xC4},
                      UpperRow{"Thorn", 0xFE, 0xDE}, UpperRow{"Division", 0xF7, 0xF7},
                      UpperRow{"SharpS", 0xDF, 0xDF}, UpperRow{"Micro", 0xB5, 0x39C},
                      UpperRow{"YDiaeresis", 0xFF, 0x178}, UpperRow{"AMacron", 0x101, 0x100},
                      UpperRow{"AMacronCapital", 0x100, 0x100}, UpperRow{"IDot", 0x130, 0x130},
                      UpperRow{"LAcute", 0x13A, 0x139}, UpperRow{"Kra", 0x138, 0x138},
                      UpperRow{"ZCaron", 0x17E, 0x17D}, UpperRow{"LongS", 0x17F, U'S'},
                      UpperRow{"AlphaTonos", 0x3AC, 0x386}, UpperRow{"Omega", 0x3C9, 0x3A9},
                      UpperRow{"OmegaTonos", 0x3CE, 0x38F}, UpperRow{"Ie", 0x435, 0x415},
                      UpperRow{"Ya", 0x44F, 0x42F}, UpperRow{"Dzhe", 0x45F, 0x40F},
                      UpperRow{"Palochka", 0x4CF, 0x4C0}, UpperRow{"ZheBreve", 0x4C2, 0x4C1},
                      UpperRow{"ElHook", 0x52F, 0x52E}, UpperRow{"Beyond", 0x531, 0x531}),
    rowName<UpperRow>);

} // namespace
