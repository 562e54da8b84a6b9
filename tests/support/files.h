#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Each throws std::runtime_error when the file cannot be written or read, but readText.
std::vector<unsigned char> readBytes(const std::string &path);
void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes);
void writeText(const std::string &path, std::string_view text);
void appendText(const std::string &path, std::string_view text);
// The file's bytes as text; empty when it cannot be read.
std::string readText(const std::string &path);

// Entries of a folder, "." and ".." left out.
int countEntries(const std::string &folder);

} // namespace testsupport
