#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace signlib::testing {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lotsmar-signlib-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        m_path = std::filesystem::canonical(pattern).string();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    // The folder's path, without a trailing separator.
    const std::string &path() const { return m_path; }

    // Creates the folder relative (and its parents) and returns its full path.
    std::string makeFolder(const std::string &relative) const
    {
        const std::string full = m_path + "/" + relative;
        std::filesystem::create_directories(full);
        return full;
    }

    // Writes a file relative, byte for byte, creating its parents, and returns its full path.
    std::string writeFile(const std::string &relative, std::string_view content) const
    {
        const std::filesystem::path full = m_path + "/" + relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out)
            throw std::runtime_error("cannot write " + full.string());
        return full.string();
    }

private:
    std::string m_path;
};

} // namespace signlib::testing
