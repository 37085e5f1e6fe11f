#pragma once

#include <chrono>
#include <cstdint>

/// The clock of the streams' time stamps, and of the performance counter.
inline int64_t steadyTimeUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
