#pragma once

// Clocks, medians and the state of the machine, for the measurements.

#include <chrono>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration);

template<typename Work> double TimeMs(const Work &work)
{
    const Clock::time_point start = Clock::now();
    work();
    return Milliseconds(Clock::now() - start);
}

// The processor time of all the process's threads so far.
double ProcessCpuMs();

double Median(std::vector<double> values);

// The system's load averages, as /proc/loadavg gives them.
std::string LoadAverage();

// How many cores this process really gets now: the speed-up of pure arithmetic on two threads.
// On a machine shared with others it tells whether the parallel figures mean anything.
double TwoCoreSpeedup();

// A field of /proc/self/status in KiB, such as VmRSS or VmHWM; -1 when it is not there.
long StatusKiB(const char *field);

} // namespace bench
