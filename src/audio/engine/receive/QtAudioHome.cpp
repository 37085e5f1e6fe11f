#include "audio/engine/receive/QtAudioHome.h"

#include "core/Worker.h"
#include "core/WorkerThread.h"

#include <QAudioDeviceInfo>

#include <mutex>

namespace {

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
