#include "picture/picturefile.h"

#include "signlib/regularfile.h"
#include "signlib/text.h"

#include <cstdint>
#include <string_view>

namespace picture::internal {

namespace {

// A picture file is read whole for the quiz. A JPEG at the decode's pixel limit, at the highest
// quality, stays below this size.
constexpr std::int64_t MaxPictureFileBytes = 256L * 1024 * 1024;

// The extension after the last dot of the file name (not of a folder), lower-cased in A to Z
// only, without the dot.
std::string lowerExtension(const std::string &fileName)
{
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        return {};
    return signlib::lowerAsciiLetters(std::string_view(fileName).substr(dot + 1));
}

signlib::PlatformError tooLarge(const std::string &fileName)
{
    return signlib::PlatformError("Datei " + fileName +
                                  " ist zu groß: ein Bild darf höchstens 256 MB groß sein");
}

} // namespace

void checkExtension(const std::string &fileName)
{
    const std::string extension = lowerExtension(fileName);
    if (extension != "jpg" && extension != "jpeg")
        throw signlib::PlatformError("Unbekannte Bilddateierweiterung (." + extension + ")");
}

signlib::PlatformError cannotOpen(const std::string &fileName)
{
    return signlib::PlatformError("Datei " + fileName + " kann nicht geöffnet werden");
}

signlib::PlatformError jpegError(int code)
{
    return signlib::PlatformError("JPEG-Fehler #" + std::to_string(code));
}

std::string readPictureFile(const std::string &fileName)
{
    checkExtension(fileName);
    signlib::RegularFile file(fileName);
    if (!file.isOpen())
        throw cannotOpen(fileName);
    std::string data;
    switch (file.readAll(data, MaxPictureFileBytes)) {
    case signlib::RegularFile::ReadResult::Read:
        break;
    case signlib::RegularFile::ReadResult::TooLarge:
        throw tooLarge(fileName);
    case signlib::RegularFile::ReadResult::Failed:
        throw cannotOpen(fileName);
    }
    return data;
}

} // namespace picture::internal
