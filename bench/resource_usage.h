// What a benchmark reports: wall time and the process's peak resident memory.
#pragma once

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace morvane::bench {

// Peak resident set size of the process so far, in MiB.
inline double peak_rss_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

class Stopwatch {
public:
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace morvane::bench
