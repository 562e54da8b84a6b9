#include "signlib/savedsettings.h"

#include "signlib/platformerror.h"
#include "signlib/text.h"

#include <algorithm>

namespace signlib {

namespace {

// A stored value that is not a number counts as missing.
std::optional<int> storedNumber(const std::string &text)
{
    try {
        return StrToInt(text);
    } catch (const PlatformError &) {
        return std::nullopt;
    }
}

int limited(int value, int least, int most)
{
    return std::max(least, std::min(value, most));
}

} // namespace

std::optional<OuterSize> savedOuterSize(const std::string &stored, OuterSize least,
                                        OuterSize available)
{
    const std::size_t x = stored.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    const auto width = storedNumber(stored.substr(0, x));
    const auto height = storedNumber(stored.substr(x + 1, 5));
    if (!width || !height)
        return std::nullopt;
    return OuterSize{limited(*width, least.width, available.width),
                     limited(*height, least.height, available.height)};
}

std::string storedSizeText(OuterSize size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

int savedGroupIndex(const std::string &stored, int count)
{
    const auto index = storedNumber(stored);
    if (!index || *index >= count)
        return 0;
    return *index < 0 ? -1 : *index;
}

} // namespace signlib
