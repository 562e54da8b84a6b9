#pragma once

#include <optional>
#include <string>

namespace signlib {

// The settings file in the library's folder, its one section and the keys in it.
inline constexpr char SettingsFileName[] = "Lotsmar.ini";
inline constexpr char SettingsSection[] = "Einstellung";
inline constexpr char SizeKey[] = "Groesse";
inline constexpr char GroupKey[] = "Auswahl";

// A window's outer size: frame and title bar included.
struct OuterSize
{
    int width = 0;
    int height = 0;

    bool operator==(const OuterSize &) const = default;
};

// The outer size a stored size text gives the window, or none when the text is not two numbers.
// The width is the text before the first lower-case "x", the height at most five characters
// after it, each converted as StrToInt does. Each extent is then limited to at most the
// screen's available one and at least the window's least one; the least wins over a smaller
// screen. "700x600" -> 700 x 600, "780x1234567" -> 780 x the screen's height, "769X713" -> none.
std::optional<OuterSize> savedOuterSize(const std::string &stored, OuterSize least,
                                        OuterSize available);

// The text that stores an outer size: "769x713".
std::string storedSizeText(OuterSize size);

// The entry of a list of count groups that a stored group text selects, -1 for none: an index
// beyond the list selects the first, a negative one none, and a text that is not a number the
// first, as if none were stored. "1" -> 1, "7" -> 0, "-5" -> -1, "eins" -> 0 (of 2 groups).
int savedGroupIndex(const std::string &stored, int count);

} // namespace signlib
