/*
 * Reads and writes whole files as raw bytes for the tests and counts a folder's entries; every
 * function but readText and countEntries throws std::runtime_error when the file cannot be opened
 * or written.
 */
#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::vector<unsigned char> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // istreambuf_iterator reads unformatted characters, so NULs and line ends come back unchanged.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes)
{
    // The same bytes are handed to writeText viewed as chars.
    writeText(path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

void writeText(const std::string &path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    // One check after the write catches both a file that failed to open and a write that failed,
    // since a stream that failed to open also fails the write.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void appendText(const std::string &path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string readText(const std::string &path)
{
    // Copied through the stream buffer, which turns a read that fails (a folder, for one) into
    // no text where an iterator over it would throw.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int countEntries(const std::string &folder)
{
    int count = 0;
    // directory_iterator yields neither "." nor "..", and throws std::filesystem_error when the
    // folder cannot be read.
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

} // namespace testsupport
