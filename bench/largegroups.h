#pragma once

// Groups far larger than the bundled ones, each started in a process of its own: 20,000
// pictures, first without and then with the tile store, and a group of entries named .jpg that
// are no pictures.

#include <optional>

namespace bench {

// Runs the measurement (--large-groups, optionally --pictures N, --junk N, --rounds N) or one
// start of the program in the child process (--large-start), and returns the exit code; nothing
// for other arguments.
std::optional<int> LargeGroupsMain(int argc, char **argv);

} // namespace bench
