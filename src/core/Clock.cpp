#include "core/Clock.h"

#include <chrono>

int64_t Clock::nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t Clock::nowMs()
{
    return nowUs() / 1000;
}
