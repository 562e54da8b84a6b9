#include "timing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

namespace bench {

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double ProcessCpuMs()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

double TwoCoreSpeedup()
{
    const auto spin = [] {
        std::uint64_t x = 1;
        for (int i = 0; i < 60'000'000; ++i)
            x = x * 6364136223846793005ull + 1;
        return x;
    };
    std::uint64_t sink = 0;
    const double one = TimeMs([&] { sink += spin() + spin(); });
    const double two = TimeMs([&] {
        std::uint64_t other = 0;
        std::thread thread([&other, &spin] { other = spin(); });
        sink += spin();
        thread.join();
        sink += other;
    });
    return sink == 42 ? 0 : one / two;
}

long StatusKiB(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length + 1));
    }
    return -1;
}

} // namespace bench
