#pragma once

#include <set>
#include <string>

namespace testsupport {

// Follows which files of a folder are read to their end, without missing any opened once the
// watch is set: how a test sees from outside that a program has read its pictures.
class ReadWatch
{
public:
    ReadWatch();
    ~ReadWatch();
    ReadWatch(const ReadWatch &) = delete;
    ReadWatch &operator=(const ReadWatch &) = delete;

    bool watch(const std::string &folder);
    // Adds the names of the files closed after reading since the last call.
    void collect(std::set<std::string> &names) const;

private:
    int m_fd;
};

} // namespace testsupport
