// Judging a chosen line, finding the right line for the reveal and placing the list. Input: the
// picture's name, the marked line, the list's lines and the list's measurements.
#include "signlib/signlibrary.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string Trimmed(const std::string &text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

std::string Stem(const std::string &name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Whatever the folding of letters beyond A to Z, a found line has the marked line's length and
// the same ASCII characters but for the case of A to Z.
bool SameAsciiIgnoringCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool ascii =
            static_cast<unsigned char>(a[i]) < 0x80 && static_cast<unsigned char>(b[i]) < 0x80;
        if (ascii && AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    signlib::SignLibrary library;
    library.CatalogueIsUtf8 = input.ConsumeBool();
    const int correctIndex = input.ConsumeIntegralInRange<int>(0, INT_MAX);
    const int listHeight = input.ConsumeIntegral<int>();
    const int itemHeight = input.ConsumeIntegral<int>();
    library.CurrentPictureName = input.ConsumeRandomLengthString(48);
    library.CorrectAnswerLine = input.ConsumeRandomLengthString(96);
    std::vector<std::string> lines;
    while (input.remaining_bytes() > 0 && lines.size() < 64)
        lines.push_back(input.ConsumeRandomLengthString(96));

    const std::string stem = Stem(library.CurrentPictureName);
    for (const std::string &line : lines) {
        const signlib::AnswerVerdict verdict = library.JudgeAnswerLine(line);
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            check(verdict == signlib::AnswerVerdict{});
            continue;
        }
        check(verdict.judged);
        check(verdict.meaning == line.substr(0, tab));
        const std::string key = Trimmed(line.substr(tab + 1));
        check(verdict.right == (!key.empty() && key == stem));
    }

    const int found = library.FindCorrectLine(lines);
    check(found >= -1 && found < int(lines.size()));
    if (library.CorrectAnswerLine.empty())
        check(found == -1);
    if (found >= 0)
        check(SameAsciiIgnoringCase(lines[std::size_t(found)], library.CorrectAnswerLine));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!library.CorrectAnswerLine.empty() && lines[i] == library.CorrectAnswerLine) {
            check(found >= 0 && found <= int(i));
            break;
        }
    }

    const int rows = itemHeight > 0 ? listHeight / itemHeight : 0;
    const int top = signlib::ChooseTopIndex(correctIndex, listHeight, itemHeight);
    check(top <= correctIndex);
    check(rows <= 0 ? top == correctIndex : top > correctIndex - rows);
    return 0;
}
