#pragma once

#include <stdexcept>
#include <string>

namespace signlib {

// The one error type that platform operations raise. The message is the text the
// default error box shows, in UTF-8 (file names inside it are the file system's bytes).
class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace signlib
