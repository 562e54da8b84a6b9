#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Each throws std::runtime_error when the file cannot be written or read, but ReadText.
std::vector<unsigned char> ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::vector<unsigned char> &bytes);
void WriteText(const std::string &path, std::string_view text);
void AppendText(const std::string &path, std::string_view text);
// The file's bytes as text; empty when it cannot be read.
std::string ReadText(const std::string &path);

// Entries of a folder, "." and ".." left out.
int CountEntries(const std::string &folder);

} // namespace testsupport
