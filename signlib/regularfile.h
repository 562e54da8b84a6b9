#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace signlib {

// What tells one version of a file from another without reading it.
struct FileStamp
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const FileStamp &) const = default;
};

// The stamp of the file a path names now, or nothing when it cannot be looked at.
std::optional<FileStamp> stampOfFile(const std::string &fileName);

// A file the program reads, pictures, catalogues and the settings file alike. Only a regular
// file opens: a folder, a pipe or a device in its place would fail, block or never end. The open
// does not block either, so a named pipe does not wait for a writer.
class RegularFile
{
public:
    explicit RegularFile(const std::string &fileName);
    ~RegularFile();

    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    // Not open because nothing is there, rather than something that cannot be read.
    bool isMissing() const { return m_missing; }
    int descriptor() const { return m_descriptor; }
    // The open file's status, as fstat gives it.
    const struct stat &status() const { return m_status; }
    FileStamp stamp() const;

    enum class ReadResult { Read, TooLarge, Failed };

    // Reads the rest of the open file into bytes; more than maxBytes is refused. The size the
    // file claims is checked first but not trusted: the file may grow while it is read.
    ReadResult readAll(std::string &bytes, std::int64_t maxBytes);

private:
    int m_descriptor = -1;
    bool m_missing = false;
    struct stat m_status = {};
};

} // namespace signlib
