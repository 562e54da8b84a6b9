#pragma once

// The text rules of a profile (INI) file: its text parsed into sections and keys, and a key's
// value written back into it with every other line kept as it was. Section and key names match
// without regard to letter case; lines starting with ";" or "#" are comments.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of a profile file's text, as views into that text.
struct IniLine
{
    enum class Kind { Other, Section, Key };

    Kind kind = Kind::Other;
    // The section's or key's name, blanks around it removed.
    std::string_view name;
    // Key lines: the value, blanks around it removed, quotes kept.
    std::string_view value;
    // "\r\n" or "\n"; the file's last line may end without one, or with a lone "\r".
    std::string_view ending;

    bool operator==(const IniLine &) const = default;
};

// "[Einstellung]\r\n Auswahl = 3\n" -> {Section, "Einstellung", "", "\r\n"},
// {Key, "Auswahl", "3", "\n"}. A UTF-8 byte order mark before the first line is skipped.
std::vector<IniLine> parseIni(std::string_view text);

// The value of key in section, one pair of surrounding quotes removed; only the first section
// of a name counts, and in it the first line of the key. Nothing when either is missing.
std::optional<std::string> iniValue(std::string_view text, std::string_view section,
                                    std::string_view key);

// Whether section, key and value can be written and read back as they are: names without
// surrounding blanks, line breaks or the characters that would end or start them otherwise.
bool isWritableIniEntry(std::string_view section, std::string_view key, std::string_view value);

// text with key in section set to value: the value replaced where the key is, else a new key
// line after the section's last key, else a new section at the end, in the line breaks the
// text uses. A value that reading would change (surrounding blanks or quotes) is quoted.
std::string withIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);

} // namespace platform
