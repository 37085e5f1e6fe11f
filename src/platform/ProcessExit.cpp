#include "platform/ProcessExit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

/// Long enough for a thread that writes a line to finish it; a thread that holds a stream any longer is
/// waiting for input, or for a reader that is not coming.
constexpr auto kMostWaitForAStream = std::chrono::milliseconds(200);
constexpr auto kStreamPoll = std::chrono::milliseconds(2);

/// Flushes `stream` unless another thread keeps it: a host's thread may hold a stream for good, as one
/// that waits in a read of its input does.
void flushUnlessKept(FILE* stream)
{
    const auto deadline = std::chrono::steady_clock::now() + kMostWaitForAStream;
    while (ftrylockfile(stream) != 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(kStreamPoll);
    }
    fflush_unlocked(stream);
    funlockfile(stream);
}

} // namespace

void skipStaticDestructionAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Handlers registered later run first, so this one comes before the statics made by now.
        on_exit(
            [](int status, void*) {
                // The engine's log and the host's output. Flushing every stream would wait for each one's
                // lock, stdin's too.
                flushUnlessKept(stdout);
                flushUnlessKept(stderr);
                std::_Exit(status);
            },
            nullptr);
    });
}
