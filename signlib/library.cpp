#include "signlib/signlibrary.h"

#include "signlib/nameorder.h"
#include "signlib/text.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace signlib {

namespace {

constexpr const char *MissingTail = "\r\nist nicht vorhanden!\r\n\t\tDas Programm wird beendet.";

bool isFolder(const std::string &path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Leaves room below the base folder for the library's own names within the system's path limit.
constexpr std::size_t MaxAbsoluteBaseDir = PATH_MAX - 512;

std::string currentWorkingDirectory()
{
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

// Symbolic links are followed, so a link to a folder counts as the folder itself.
bool entryIsFolder(int folder, const dirent &entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info = {};
    return ::fstatat(folder, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string SignLibrary::baseDirFrom(std::string workingDirectory)
{
    if (workingDirectory.empty() || workingDirectory.back() != PathDelimiter)
        workingDirectory += PathDelimiter;
    return workingDirectory;
}

void SignLibrary::determineBaseDir()
{
    std::string workingDirectory = currentWorkingDirectory();
    // A working folder that has been removed has no name; the folder check then reports the
    // library as missing under the relative name. One whose name is so long that the paths
    // below it could not be opened is named relatively too, which works as the program never
    // changes its working folder.
    if (workingDirectory.empty() || workingDirectory.size() > MaxAbsoluteBaseDir)
        workingDirectory.assign(1, '.');
    BaseDir = baseDirFrom(std::move(workingDirectory));
}

std::string SignLibrary::CheckGroupFolders()
{
    NewSignsDir = BaseDir + NewSignsFolder;
    DangerSignsDir = BaseDir + DangerSignsFolder;
    if (!isFolder(NewSignsDir))
        return missingFolderMessage(NewSignsDir);
    if (!isFolder(DangerSignsDir))
        return missingFolderMessage(DangerSignsDir);
    return {};
}

void SignLibrary::findFurtherGroups()
{
    FurtherGroups.clear();
    const std::string pictures = BaseDir + PicturesFolder;
    DIR *listing = ::opendir(pictures.c_str());
    if (listing == nullptr)
        return;
    const int folder = ::dirfd(listing);
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.front() == '.' || !entryIsFolder(folder, *entry))
            continue;
        const std::string relative = PicturesFolder + std::string(1, PathDelimiter) + name;
        if (relative == DangerSignsFolder || relative == NewSignsFolder)
            continue;
        struct stat catalogue = {};
        if (::fstatat(folder, (name + PathDelimiter + CatalogueName).c_str(), &catalogue, 0) == 0 &&
            S_ISREG(catalogue.st_mode))
            FurtherGroups.push_back(name);
    }
    ::closedir(listing);
    std::sort(FurtherGroups.begin(), FurtherGroups.end(), nameLess);
}

void SignLibrary::SelectGroup(int index)
{
    if (index >= 0 && index < groupCount())
        CurrentGroupDir = groupDir(index);
}

std::string SignLibrary::groupDir(int index) const
{
    if (index == 0)
        return DangerSignsDir;
    if (index == 1)
        return NewSignsDir;
    if (index >= FirstFurtherGroup && index < groupCount())
        return BaseDir + PicturesFolder + PathDelimiter +
               FurtherGroups[std::size_t(index - FirstFurtherGroup)];
    return {};
}

bool SignLibrary::FindPictureFiles(std::string dir, const std::string &acceptText)
{
    PictureFiles.clear();
    if (dir.empty() || dir.back() != PathDelimiter)
        dir += PathDelimiter;

    DIR *listing = ::opendir(dir.c_str());
    if (listing == nullptr)
        return false;
    const int folder = ::dirfd(listing);
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(listing)) {
        if (entryIsFolder(folder, *entry))
            continue;
        const std::string extension = lowerAsciiLetters(extensionOf(entry->d_name));
        if (!extension.empty() && acceptText.find(extension) != std::string::npos)
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    // The file system lists in hash order; users know their folders sorted by name.
    std::sort(names.begin(), names.end(), nameLess);
    for (const std::string &name : names)
        PictureFiles.push_back(dir + name);
    return true;
}

std::string missingFolderMessage(const std::string &folder)
{
    return "Verzeichnis: " + folder + PathDelimiter + MissingTail;
}

std::string missingFileMessage(const std::string &file)
{
    return "Datei: " + file + MissingTail;
}

std::string unreadableFolderMessage(const std::string &folder)
{
    return "Verzeichnis: " + folder + " kann nicht gelesen werden.";
}

} // namespace signlib
