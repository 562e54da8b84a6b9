/*
 * Checks that parseIni splits a text into one IniLine per line, each with its kind, its trimmed
 * name and value, and the ending that closed it. One table row is one case, and rowName turns each
 * row's name into the test's name. The PrintTo overloads make a failing comparison show each row
 * by name and each line as {kind, name, value, ending}.
 */
#include "platform/inifile.h"
#include "support/rowname.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform {

// Prints a line as the table writes it.
void PrintTo(const IniLine &line, std::ostream *out)
{
    // Indexed by int(line.kind), so this only prints correctly while Other, Section and Key have
    // the values 0, 1 and 2. PrintToString below shows the ending with its escapes, so "\r\n"
    // stays visible.
    const char *const kinds[] = {"Other", "Section", "Key"};
    *out << '{' << kinds[int(line.kind)] << ", \"" << line.name << "\", \"" << line.value << "\", "
         << testing::PrintToString(std::string(line.ending)) << '}';
}

} // namespace platform

namespace {

using platform::IniLine;
using Kind = IniLine::Kind;

// One case: name becomes the test's name, text is the parser's input and lines is the exact result
// it should give.
struct ParseRow
{
    std::string name;
    std::string text;
    std::vector<IniLine> lines;
};

void PrintTo(const ParseRow &row, std::ostream *out)
{
    *out << row.name;
}

class IniParse : public testing::TestWithParam<ParseRow>
{};

TEST_P(IniParse, givesEachLineItsKindNameValueAndEnding)
{
    // The whole vectors are compared, so a missing, extra or reordered line fails as well as a
    // wrong field.
    EXPECT_EQ(platform::parseIni(GetParam().text), GetParam().lines);
}

// Each line keeps its own ending, so the text could be rebuilt byte for byte. A last line without
// a break gets an empty ending, and a carriage return ends a line only before a line feed or at
// the very end of the text. Comment lines and lines without '=' or without ']' all become Other
// with empty fields.
const std::vector<ParseRow> parseRows = {
    {"EmptyText", "", {}},
    {"Section", "[Einstellung]\n", {{Kind::Section, "Einstellung", "", "\n"}}},
    {"KeyAndValue", "Auswahl=1\n", {{Kind::Key, "Auswahl", "1", "\n"}}},
    {"BlanksAroundSectionName",
     "  [ Einstellung ]\t\n",
     {{Kind::Section, "Einstellung", "", "\n"}}},
    {"BlanksAroundNameAndValue", " \tAuswahl \t=  1 \t\n", {{Kind::Key, "Auswahl", "1", "\n"}}},
    {"BlanksInsideNameAndValueKept",
     "Mein Wert = 769 x 713\n",
     {{Kind::Key, "Mein Wert", "769 x 713", "\n"}}},
    {"TextAfterTheBracketIgnored",
     "[Einstellung] alt\n",
     {{Kind::Section, "Einstellung", "", "\n"}}},
    {"UnclosedSectionIsNoSection", "[Einstellung\n", {{Kind::Other, "", "", "\n"}}},
    {"LineWithoutEqualsIsNoKey", "Auswahl\n", {{Kind::Other, "", "", "\n"}}},
    {"EmptyValue", "Auswahl=\n", {{Kind::Key, "Auswahl", "", "\n"}}},
    {"FirstEqualsSeparates", "Groesse=a=b", {{Kind::Key, "Groesse", "a=b", ""}}},
    {"QuotesKept", "Groesse = \" 1x1 \"\n", {{Kind::Key, "Groesse", "\" 1x1 \"", "\n"}}},
    {"CommentLines",
     "; Auswahl=5\n# [Einstellung]\n  ;Auswahl=4\n",
     {{Kind::Other, "", "", "\n"}, {Kind::Other, "", "", "\n"}, {Kind::Other, "", "", "\n"}}},
    {"SemicolonInsideValueKept", "Auswahl=1 ; alt\n", {{Kind::Key, "Auswahl", "1 ; alt", "\n"}}},
    {"EmptyLines", "\n\r\n", {{Kind::Other, "", "", "\n"}, {Kind::Other, "", "", "\r\n"}}},
    {"CrLfEndings",
     "[Einstellung]\r\nAuswahl=1\r\n",
     {{Kind::Section, "Einstellung", "", "\r\n"}, {Kind::Key, "Auswahl", "1", "\r\n"}}},
    {"LoneCarriageReturnEndsTheLastLine", "Auswahl=1\r", {{Kind::Key, "Auswahl", "1", "\r"}}},
    {"CarriageReturnInsideALineKept", "Auswahl=1\r2\n", {{Kind::Key, "Auswahl", "1\r2", "\n"}}},
    {"ByteOrderMarkSkipped",
     "\xEF\xBB\xBF[Einstellung]\n",
     {{Kind::Section, "Einstellung", "", "\n"}}},
    {"ByteOrderMarkOnlyAtTheStart",
     "\n\xEF\xBB\xBF[Einstellung]\n",
     {{Kind::Other, "", "", "\n"}, {Kind::Other, "", "", "\n"}}},
};

INSTANTIATE_TEST_SUITE_P(Rows, IniParse, testing::ValuesIn(parseRows),
                         testsupport::rowName<ParseRow>);

} // namespace
