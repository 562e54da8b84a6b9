#include "platform/inifile.h"

#include "signlib/text.h"

#include <cstddef>

namespace platform {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && signlib::lowerAsciiLetters(a) == signlib::lowerAsciiLetters(b);
}

// The line's text is content[begin, textEnd), its ending content[textEnd, end).
IniLine parseLine(std::string_view content, std::size_t begin, std::size_t textEnd, std::size_t end)
{
    IniLine line;
    line.ending = content.substr(textEnd, end - textEnd);

    std::size_t pos = begin;
    if (begin == 0 && content.starts_with(Utf8Bom))
        pos = Utf8Bom.size();
    while (pos < textEnd && isBlank(content[pos]))
        ++pos;
    const std::string_view text = content.substr(pos, textEnd - pos);
    if (text.empty() || text.front() == ';' || text.front() == '#')
        return line;

    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos) {
            line.kind = IniLine::Kind::Section;
            line.name = trimmed(text.substr(1, close - 1));
        }
        return line;
    }

    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return line;
    line.kind = IniLine::Kind::Key;
    line.name = trimmed(text.substr(0, equals));
    std::size_t valueBegin = pos + equals + 1;
    std::size_t valueEnd = textEnd;
    while (valueBegin < valueEnd && isBlank(content[valueBegin]))
        ++valueBegin;
    while (valueEnd > valueBegin && isBlank(content[valueEnd - 1]))
        --valueEnd;
    line.value = content.substr(valueBegin, valueEnd - valueBegin);
    return line;
}

// Where part, a view into text, starts in it.
std::size_t offsetIn(std::string_view text, std::string_view part)
{
    return std::size_t(part.data() - text.data());
}

struct Location
{
    std::optional<std::size_t> section;     // index of the header line
    std::optional<std::size_t> key;         // index of the key's line
    std::optional<std::size_t> insertAfter; // last key line of the section, else its header
};

// Only the first section of a name counts, and within it the first line of the key.
Location locate(const std::vector<IniLine> &lines, std::string_view section, std::string_view key)
{
    Location location;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == IniLine::Kind::Section && equalsIgnoringCase(lines[i].name, section)) {
            location.section = i;
            location.insertAfter = i;
            break;
        }
    }
    if (!location.section)
        return location;
    for (std::size_t i = *location.section + 1;
         i < lines.size() && lines[i].kind != IniLine::Kind::Section; ++i) {
        if (lines[i].kind != IniLine::Kind::Key)
            continue;
        location.insertAfter = i;
        if (!location.key && equalsIgnoringCase(lines[i].name, key))
            location.key = i;
    }
    return location;
}

std::string_view unquoted(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A value that reading would change (surrounding blanks or quotes) is written in quotes, so
// that it reads back as it was given.
std::string encodedValue(std::string_view value)
{
    if (value.empty())
        return {};
    const bool changedByReading =
        isBlank(value.front()) || isBlank(value.back()) || unquoted(value).size() != value.size();
    return changedByReading ? '"' + std::string(value) + '"' : std::string(value);
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Names that could not be found again once written are refused.
bool isWritableSectionName(std::string_view name)
{
    return !name.empty() && trimmed(name) == name && !hasLineBreak(name) &&
           name.find(']') == std::string_view::npos;
}

bool isWritableKeyName(std::string_view name)
{
    return !name.empty() && trimmed(name) == name && !hasLineBreak(name) &&
           name.find('=') == std::string_view::npos && name.front() != ';' && name.front() != '#' &&
           name.front() != '[';
}

std::string lineBreakOf(std::string_view content)
{
    const std::size_t newline = content.find('\n');
    if (newline != std::string_view::npos && newline > 0 && content[newline - 1] == '\r')
        return "\r\n";
    return "\n";
}

} // namespace

std::vector<IniLine> parseIni(std::string_view text)
{
    std::vector<IniLine> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t newline = text.find('\n', begin);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
        std::size_t textEnd = newline == std::string_view::npos ? text.size() : newline;
        if (textEnd > begin && text[textEnd - 1] == '\r')
            --textEnd;
        lines.push_back(parseLine(text, begin, textEnd, end));
        begin = end;
    }
    return lines;
}

std::optional<std::string> iniValue(std::string_view text, std::string_view section,
                                    std::string_view key)
{
    const std::vector<IniLine> lines = parseIni(text);
    const Location location = locate(lines, section, key);
    if (!location.key)
        return std::nullopt;
    return std::string(unquoted(lines[*location.key].value));
}

bool isWritableIniEntry(std::string_view section, std::string_view key, std::string_view value)
{
    return isWritableSectionName(section) && isWritableKeyName(key) && !hasLineBreak(value);
}

std::string withIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value)
{
    const std::vector<IniLine> lines = parseIni(text);
    const Location location = locate(lines, section, key);
    const std::string lineBreak = lineBreakOf(text);
    const std::string entry = std::string(key) + '=' + encodedValue(value) + lineBreak;

    if (location.key) {
        const std::string_view old = lines[*location.key].value;
        const std::size_t begin = offsetIn(text, old);
        return std::string(text.substr(0, begin)) + encodedValue(value) +
               std::string(text.substr(begin + old.size()));
    }

    if (location.insertAfter) {
        const std::string_view ending = lines[*location.insertAfter].ending;
        const std::size_t end = offsetIn(text, ending) + ending.size();
        // The text's last line may lack its line break, or keep only the carriage return of
        // one; the new key must start a line of its own.
        const std::string completion = ending.empty() ? lineBreak : ending == "\r" ? "\n" : "";
        return std::string(text.substr(0, end)) + completion + entry +
               std::string(text.substr(end));
    }

    std::string result(text);
    if (!result.empty() && result.back() != '\n' && result != Utf8Bom)
        result += result.back() == '\r' ? "\n" : lineBreak;
    result += '[' + std::string(section) + ']' + lineBreak + entry;
    return result;
}

} // namespace platform
