#include "signlib/nameorder.h"

#include "signlib/text.h"

namespace signlib {

namespace {

// A run of lower-case letters and the distance to their capitals. With alternate set, only
// every other code point from first on is a lower-case letter (the capital comes just before).
struct CaseRange
{
    char32_t first;
    char32_t last;
    int delta;
    bool alternate;
};

constexpr CaseRange UpperCaseRanges[] = {
    {U'a', U'z', -32, false},
    {0x00B5, 0x00B5, 0x039C - 0x00B5, false}, // micro sign -> Greek capital mu
    {0x00E0, 0x00F6, -32, false},
    {0x00F8, 0x00FE, -32, false},
    {0x00FF, 0x00FF, 0x0178 - 0x00FF, false},
    {0x0101, 0x012F, -1, true},
    {0x0131, 0x0131, 'I' - 0x0131, false}, // dotless i
    {0x0133, 0x0137, -1, true},
    {0x013A, 0x0148, -1, true},
    {0x014B, 0x0177, -1, true},
    {0x017A, 0x017E, -1, true},
    {0x017F, 0x017F, 'S' - 0x017F, false}, // long s
    {0x03AC, 0x03AC, 0x0386 - 0x03AC, false},
    {0x03AD, 0x03AF, 0x0388 - 0x03AD, false},
    {0x03B1, 0x03C1, -32, false},
    {0x03C2, 0x03C2, 0x03A3 - 0x03C2, false}, // final sigma
    {0x03C3, 0x03CB, -32, false},
    {0x03CC, 0x03CC, 0x038C - 0x03CC, false},
    {0x03CD, 0x03CE, 0x038E - 0x03CD, false},
    {0x0430, 0x044F, -32, false},
    {0x0450, 0x045F, -80, false},
    {0x0461, 0x0481, -1, true},
    {0x048B, 0x04BF, -1, true},
    {0x04C2, 0x04CE, -1, true},
    {0x04CF, 0x04CF, 0x04C0 - 0x04CF, false},
    {0x04D1, 0x052F, -1, true},
};

// The next unit of a name to compare, upper-cased, and where the one after it starts.
char32_t nextUnit(std::string_view name, std::size_t &i)
{
    char32_t codePoint = 0;
    const std::size_t length = decodeUtf8(name, i, codePoint);
    if (length == 0) {
        // Stray bytes stay what they are, so a name in another encoding still sorts by them.
        return static_cast<unsigned char>(name[i++]);
    }
    i += length;
    return simpleUpperCase(codePoint);
}

} // namespace

char32_t simpleUpperCase(char32_t codePoint)
{
    for (const CaseRange &range : UpperCaseRanges) {
        if (codePoint < range.first)
            break;
        if (codePoint <= range.last && (!range.alternate || (codePoint - range.first) % 2 == 0))
            return static_cast<char32_t>(static_cast<int>(codePoint) + range.delta);
    }
    return codePoint;
}

bool nameLess(std::string_view left, std::string_view right)
{
    std::size_t i = 0;
    std::size_t k = 0;
    while (i < left.size() && k < right.size()) {
        const char32_t a = nextUnit(left, i);
        const char32_t b = nextUnit(right, k);
        if (a != b)
            return a < b;
    }
    if (i < left.size() || k < right.size())
        return k < right.size();
    // Equal but for letter case: the bytes decide, so that the order is the same every time.
    return left < right;
}

} // namespace signlib
