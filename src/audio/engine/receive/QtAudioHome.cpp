#include "audio/engine/receive/QtAudioHome.h"

#include "core/Worker.h"
#include "core/WorkerThread.h"

#include <QAudioDeviceInfo>

namespace {

/// Never stopped: it is halted when the process exits.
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
    static Worker* const home = makeWorker<Home>().release();
    return *home;
}
