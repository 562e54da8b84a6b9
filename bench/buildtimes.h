#pragma once

// Gallery builds through the window (TMainForm::LadeDieBilder, offscreen): new windows, the
// relayouts after them, and builds with and without the tile store.

#include <cstddef>
#include <functional>
#include <string>

namespace bench {

struct BuildTimes
{
    double first = 0;
    double rebuild = 0;
    double firstToRebuild = 0;
    double oneCore = 0;
    double oneCoreToFirst = 0;
    std::size_t tiles = 0;
};

// Each round opens a new window, whose cache is empty and which has no tile store: its first
// build of the group decodes every picture, the builds after it are the relayouts of the same
// gallery. oneCore, when given, is the time of one thread decoding the same pictures one after
// another, measured in the same round.
BuildTimes MeasureBuilds(const std::string &library, int rounds, int rebuilds,
                         const std::function<double()> &oneCore = {});

struct StoreTimes
{
    std::size_t tiles = 0;
    // A window with nothing in memory: no store, an empty store, the store the empty one became.
    double neither = 0;
    double empty = 0;
    double warm = 0;
    double write = 0;
    double emptyToNeither = 0;
    double neitherToWarm = 0;
    double cpuEmptyToNeither = 0;
    int fromStore = 0;
};

// Per round: the build with neither memory nor store, the build with an empty store (the first
// start with the store switched on) in turns with it, then a build from the store that one
// wrote. Ratios per round.
StoreTimes MeasureStoreBuilds(const std::string &library, const std::string &storeRoot, int rounds);

} // namespace bench
