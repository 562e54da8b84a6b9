#pragma once

// Whole-process starts of the program, each in a child process of this one.

#include <string>

namespace bench {

// In a process of its own, as the program starts: the window on the working folder's library,
// shown until its first paint has built the gallery. Prints the tiles' sources and the peak
// resident size then; the process ends as the program does, the store writing what it has.
int StartChild();

struct StartTimes
{
    double first = 0;
    double second = 0;
    double firstExit = 0;
    double secondExit = 0;
    double firstToSecond = 0;
    double firstPeakMiB = 0;
    double secondPeakMiB = 0;
    double firstBuildPeakMiB = 0;
    double secondBuildPeakMiB = 0;
    int secondFromStore = 0;
};

// Pairs of starts of the program on library, each pair with a cache folder of its own: the
// first start finds no store, the second the store the first wrote.
StartTimes MeasureStarts(const std::string &library, const std::string &cacheRoot, int rounds);

} // namespace bench
