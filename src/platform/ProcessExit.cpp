#include "platform/ProcessExit.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

void skipStaticDestructionAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Handlers registered later run first, so this one comes before the statics made by now.
        on_exit(
            [](int status, void*) {
                std::fflush(nullptr);
                std::_Exit(status);
            },
            nullptr);
    });
}
