#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// Text as Windows' editors save "Unicode": UTF-16 with its byte-order mark. Header only, for
// the tests that link nothing but the sign library.
inline std::string utf16WithMark(std::u16string_view text, bool bigEndian = false)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = char(unit >> 8);
        const char low = char(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

} // namespace testsupport
