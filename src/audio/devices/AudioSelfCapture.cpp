/*
 * Feeds the engine's own playout through the inherited queue: the source pushes chunks between
 * `Start` and `Stop`, and the `Dowork` loop passes them to the owner, if there is one.
 */
#include "audio/devices/AudioSelfCapture.h"

#include <QDebug>

namespace {

constexpr int kStallTimeoutMs = 10000;
constexpr int64_t kWakeUpTimestampUs = -1;

} // namespace

AudioSelfCapture::AudioSelfCapture(PlayoutSource& source)
    : m_source(source)
{
    m_format = kPlayoutFormat;
}

AudioSelfCapture::~AudioSelfCapture()
{
    m_source.clearSelfCapture(this);
}

int AudioSelfCapture::Initialize(CaptureSink* owner, bool /*storeMode*/, int /*frameMs*/)
{
    m_owner = owner;
    return 0;
}

bool AudioSelfCapture::Start(bool /*ownThread*/)
{
    m_stopped = false;
    m_source.setSelfCapture(this);
    return true;
}

bool AudioSelfCapture::Dowork(bool /*ownThread*/)
{
    if (!m_owner)
        return true;

    const std::lock_guard working(m_loopMutex);
    PlayoutChunk chunk;
    int64_t timestampUs = 0;
    while (!m_stopped) {
        const int samples = readData(chunk, &timestampUs, kStallTimeoutMs);
        // Also skips a wake-up left in the queue by an earlier `Stop`, whose 0 samples would
        // otherwise pass for a stall.
        if (m_stopped || timestampUs == kWakeUpTimestampUs)
            continue;
        if (samples == 0) {
            emit aCaptureExcept();
            qWarning("long time to get selfCapture data");
            break;
        }
        m_owner->on_record_data(chunk, 0, timestampUs);
    }
    setLoopEnded();
    return true;
}

void AudioSelfCapture::Stop()
{
    // Set before the wake-up is queued; otherwise the loop could take the wake-up, find itself not
    // stopped and wait again.
    m_stopped = true;
    m_source.clearSelfCapture(this);
    // A wake-up would be lost on a loop that is just about to wait; an empty chunk is not.
    if (m_owner)
        storeData({}, kWakeUpTimestampUs);
}

void AudioSelfCapture::Terminate()
{
    // The loop holds this mutex until it ends, so `Stop` has to come first.
    const std::lock_guard waitForLoop(m_loopMutex);
}
