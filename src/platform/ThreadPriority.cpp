#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

/// That of the sound server itself.
constexpr int kBestNiceness = -11;

} // namespace

void favourThisThread()
{
    const int current = getpriority(PRIO_PROCESS, gettid());
    for (int niceness = kBestNiceness; niceness < current; ++niceness) {
        if (setpriority(PRIO_PROCESS, gettid(), niceness) == 0)
            return;
    }
}
