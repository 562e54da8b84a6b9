#pragma once

#include <string>
#include <string_view>

namespace fuzzsupport {

// A folder of the process's own, in memory where the machine offers it (fsync costs nothing
// there), removed with its files when the process ends.
const std::string &ScratchFolder();

// A folder of that name in the scratch folder, made on the first call.
std::string ScratchSubfolder(const std::string &name);

void WriteFile(const std::string &path, std::string_view bytes);
std::string ReadFile(const std::string &path);

// Entries of a folder, "." and ".." left out.
int CountEntries(const std::string &folder);

} // namespace fuzzsupport
