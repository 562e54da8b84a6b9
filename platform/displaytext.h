#pragma once

#include <QString>

#include <string>

namespace platform {

// Display text of bytes that name files or come from error messages (UTF-8 on this platform).
QString displayText(const std::string &bytes);

// Display text of catalogue bytes: UTF-8 when the catalogue is valid UTF-8, Windows-1252 else.
QString catalogueText(const std::string &bytes, bool utf8);

} // namespace platform
