/*
 * Both readings share one steady microsecond count; milliseconds truncate, so 1999 gives 1.
 */
#include "core/Clock.h"

#include "platform/sound/SteadyTime.h"

int64_t Clock::nowUs()
{
    return steadyTimeUs();
}

int64_t Clock::nowMs()
{
    return nowUs() / 1000;
}
