// The settings file's reader and writer on any file content: what was written reads back, every
// other line stays as it was, a refused write changes nothing, no temporary file is left.
// Input: section, key and value to write, a second section and key to watch, the file.
#include "platform/profile.h"
#include "support/files.h"
#include "support/tempdir.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
        };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string value = input.ConsumeRandomLengthString(400);
    const std::string otherSection = input.ConsumeRandomLengthString(24);
    const std::string otherKey = input.ConsumeRandomLengthString(24);
    const std::string before = input.ConsumeRemainingBytesAsString();

    static const testsupport::TempDir folder = testsupport::TempDir::inMemory();
    const std::string file = folder.filePath("Lotsmar.ini");
    testsupport::writeText(file, before);
    const std::string otherBefore = platform::GetPrivateProfileString(otherSection, otherKey, file);
    check(otherBefore.size() <= 254);

    const bool written = platform::WritePrivateProfileString(section, key, value, file);
    const std::string after = testsupport::readText(file);
    check(testsupport::countEntries(folder.path()) == 1);
    if (!written) {
        check(after == before);
        return 0;
    }

    check(platform::GetPrivateProfileString(section, key, file) == value.substr(0, 254));
    if (!SameName(section, otherSection) || !SameName(key, otherKey))
        check(platform::GetPrivateProfileString(otherSection, otherKey, file) == otherBefore);

    // Whatever changed lies within one line: the bytes replaced hold no line feed.
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    check(before.substr(prefix, before.size() - prefix - suffix).find('\n') == std::string::npos);
    return 0;
}
