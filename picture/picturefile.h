#pragma once

// A picture file as both decoders meet it, its name checked, opened and read, and every message
// that a picture's load or decode throws.

#include "signlib/platformerror.h"

#include <string>

namespace picture::internal {

// Throws "Unbekannte Bilddateierweiterung (.<ext>)" unless the file's extension, in any letter
// case, is jpg or jpeg.
void checkExtension(const std::string &fileName);

// "Datei <path> kann nicht geöffnet werden".
signlib::PlatformError cannotOpen(const std::string &fileName);

// "JPEG-Fehler #<code>", with libjpeg's message code.
signlib::PlatformError jpegError(int code);

// The whole file, its extension checked first. Throws the extension's error, the open error,
// or "Datei <path> ist zu groß: ..." beyond the largest picture file read whole.
std::string readPictureFile(const std::string &fileName);

} // namespace picture::internal
