// The number conversion of the settings file, against the rule written out a second time.
#include "signlib/platformerror.h"
#include "signlib/text.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::optional<int> Expected(const std::string &text)
{
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    int base = 10;
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        i += 1;
    }
    const std::string digits = text.substr(std::min(i, text.size()));
    if (digits.empty())
        return std::nullopt;
    const std::string allowed = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.find_first_not_of(allowed) != std::string::npos)
        return std::nullopt;
    // Leading zeros do not count against the range.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    if (digits.size() - first > 10)
        return std::nullopt;
    const std::int64_t magnitude = std::stoll(digits.substr(first), nullptr, base);
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::optional<int> expected = Expected(text);
    try {
        const int value = signlib::StrToInt(text);
        check(expected && *expected == value);
    } catch (const signlib::PlatformError &error) {
        check(!expected);
        // what() ends at a NUL of the text, as the error box does.
        const std::string message = "'" + text + "' ist kein gültiger Integerwert";
        check(error.what() == message.substr(0, message.find('\0')));
    }
    return 0;
}
