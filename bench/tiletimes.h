#pragma once

// The tile of one picture by the project's sampler against a full decode and against libjpeg's
// DCT-scaled decode: time and peak memory.

#include <string>
#include <vector>

namespace bench {

struct TileTimes
{
    double project = 0;
    double full = 0;
    double scaled = 0;
    double projectToScaled = 0;
    double fullToProject = 0;
    int mismatches = 0;
};

// Median ms per picture, and the ratios per picture and round; the order of the methods turns
// from picture to picture.
TileTimes MeasureTiles(const std::vector<std::string> &files, int rounds);

// In a process of its own: the peak resident size beyond the idle process while one tile of
// file is made by method ("project" or "full"), printed in KiB.
int PeakMemoryChild(const std::string &method, const std::string &file);

// That peak in MiB, from a child process of this program started with --peak-memory.
double PeakMemoryMiB(const std::string &method, const std::string &file);

} // namespace bench
