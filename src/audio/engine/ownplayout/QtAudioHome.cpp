#include "audio/engine/ownplayout/QtAudioHome.h"

#include "core/Clock.h"
#include "core/Worker.h"
#include "core/WorkerThread.h"

#include <QAudioDeviceInfo>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

/// Ample for a server on the same machine to answer the close of a stream, and for Qt's thread to take it in.
constexpr int64_t kQuietAfterCloseMs = 150;

std::atomic<int64_t> lastCloseMs = 0; ///< Of the performance counter; 0 before any.

/// At the exit, once every worker has ended, and so every output been closed.
void letQtsThreadGoQuiet(QDeadlineTimer deadline)
{
    if (lastCloseMs == 0)
        return;
    const int64_t waitMs =
        std::min<int64_t>(lastCloseMs + kQuietAfterCloseMs - Clock::nowMs(), deadline.remainingTime());
    if (waitMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
}

/// Never stopped: it is halted when the application object goes or the process exits.
class Home final : public Worker {
public:
    Home()
        : Worker("QtAudio")
    {
        post([] {
            QAudioDeviceInfo::defaultOutputDevice();
            // Qt's sound system goes with the statics made by now, and no output must be at work then.
            WorkerThread::endBeforeLaterStatics();
        });
        WorkerThread::atExit(letQtsThreadGoQuiet);
    }
};

} // namespace

Worker& QtAudioHome::neighbour()
{
    static auto* const mutex = new std::mutex;
    static Worker* home = nullptr;
    const std::lock_guard lock(*mutex);
    // A host may make another application object once the first has gone, and with it the thread.
    if (!home || home->isStopping())
        home = makeWorker<Home>().release();
    return *home;
}

void QtAudioHome::noteOutputClosed()
{
    lastCloseMs = Clock::nowMs();
}
