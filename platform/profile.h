#pragma once

#include <string>

namespace platform {

// The profile-file (INI) functions the settings use. Section and key names match without
// regard to letter case.

// The value of key in section, at most 254 bytes; "" when the file, section or key is
// missing. Blanks around "=" are ignored, one pair of surrounding quotes is removed, and lines
// starting with ";" or "#" are comments.
std::string GetPrivateProfileString(const std::string &section, const std::string &key,
                                    const std::string &fileName);

// Sets key in section: creates the file, section or key when missing, replaces an existing
// value and keeps every other line. A new section goes to the end of the file, a new key to
// the end of its section. The file is replaced whole (written beside it, then renamed), so a
// failure leaves the old file as it was. Returns false when the file could not be written.
bool WritePrivateProfileString(const std::string &section, const std::string &key,
                               const std::string &value, const std::string &fileName);

} // namespace platform
