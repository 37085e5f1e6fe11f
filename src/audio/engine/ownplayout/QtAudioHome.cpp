#include "audio/engine/ownplayout/QtAudioHome.h"

#include "core/Clock.h"
#include "core/Worker.h"
#include "core/WorkerThread.h"

#include <QAudioDeviceInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <semaphore>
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

/// How long a new home may take to make Qt's statics: ample for a sound server on the same machine. One
/// that takes longer may be caught for good, and leaves the exit to the workers' deadline.
constexpr auto kMostFirstUse = std::chrono::seconds(2);

/// Never stopped: it is halted when the application object goes or the process exits.
class Home final : public Worker {
public:
    Home()
        : Worker("QtAudio")
    {
        post([this] {
            QAudioDeviceInfo::defaultOutputDevice();
            // Qt's sound system goes with the statics made by now, and no output must be at work then.
            WorkerThread::endBeforeLaterStatics();
            m_madeStatics.release();
        });
        WorkerThread::atExit(letQtsThreadGoQuiet);
    }

    /// Returns once the first use has made Qt's statics, so that an exit from now on finds the workers'
    /// end hooked in ahead of their destruction. This thread is not waited for.
    void waitForStatics()
    {
        if (QThread::currentThread() != thread() && m_madeStatics.try_acquire_for(kMostFirstUse))
            m_madeStatics.release();
    }

private:
    std::binary_semaphore m_madeStatics{0};
};

} // namespace

Worker& QtAudioHome::neighbour()
{
    static auto* const mutex = new std::mutex;
    static Home* home = nullptr;
    const std::lock_guard lock(*mutex);
    // A host may make another application object once the first has gone, and with it the thread.
    if (!home || home->isStopping()) {
        home = makeWorker<Home>().release();
        // An exit in the middle of that first use would destroy the statics under it.
        home->waitForStatics();
    }
    return *home;
}

void QtAudioHome::noteOutputClosed()
{
    lastCloseMs = Clock::nowMs();
}
