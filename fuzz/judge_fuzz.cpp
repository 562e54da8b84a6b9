// Judging a chosen line and placing the list. Input: the picture's name, the list's lines and the
// list's measurements.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    signlib::SignLibrary library;
    const int correctIndex = input.ConsumeIntegralInRange<int>(0, INT_MAX);
    const int listHeight = input.ConsumeIntegral<int>();
    const int itemHeight = input.ConsumeIntegral<int>();
    library.CurrentPictureName = input.ConsumeRandomLengthString(48);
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

    const int rows = itemHeight > 0 ? listHeight / itemHeight : 0;
    const int top = signlib::ChooseTopIndex(correctIndex, listHeight, itemHeight);
    check(top <= correctIndex);
    check(rows <= 0 ? top == correctIndex : top > correctIndex - rows);
    return 0;
}
