#pragma once

#include <string>

namespace platform {

// Opens a document in the desktop's default viewer and returns at once; the outcome is not
// looked at.
void openDocument(const std::string &path);

} // namespace platform
