/*
 * Wraps one server stream on behalf of an Owner. `open` creates and connects it, waits for the
 * server, then hooks up the callbacks and joins the loop as a client. From then on captured data
 * and timing reports reach the owner through those callbacks, and `work` gives it a turn and asks
 * for fresh timing. Progress and loss travel separately: `takeNews` decides whether there is
 * something to tell, and `deliver` tells it through the request's `onProgress`.
 */
#include "platform/sound/pulse/PulseStream.h"

#include "platform/sound/SteadyTime.h"

#include <algorithm>
#include <utility>

#include <pulse/timeval.h>

namespace {

constexpr int64_t kTimingIntervalUs = 100'000;
/// Waking up costs more than all the work. The server wakes the loop with every fragment anyway, and what is
/// due is done then; the timer is only for when it does not.
constexpr int64_t kLongestSleepUs = 20'000;
constexpr int kLowestRate = 8000;

pa_sample_spec sampleFormatOf(const StreamFormat& format)
{
    return {format.sampleType == SampleType::Int16 ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE,
            uint32_t(format.sampleRate), uint8_t(format.channels)};
}

} // namespace

bool PulseStream::isValid(const StreamFormat& format)
{
    // These bounds also keep the narrowing casts in sampleFormatOf lossless.
    return format.sampleRate >= kLowestRate && format.sampleRate <= int(PA_RATE_MAX) &&
           format.channels >= 1 && format.channels <= int(PA_CHANNELS_MAX);
}

PulseStream::PulseStream(PulseConnection& connection, pa_stream_direction_t direction, StreamRequest request,
                         Owner& owner)
    : m_connection(connection)
    , m_direction(direction)
    , m_request(std::move(request))
    , m_owner(owner)
{
}

PulseStream::~PulseStream()
{
    auto held = lock();
    // This also runs after an `open` that failed before `add`. The handles are reset by hand
    // because members are destroyed after `held` has let go of the lock.
    m_connection.loop().remove(this, held);
    m_timingRequest.reset();
    m_stream.reset();
}

bool PulseStream::open(PulseLoop::Lock& lock, const std::function<int(pa_stream*)>& connect)
{
    pa_context* const context = m_connection.context(lock);
    if (!context)
        return false;

    const pa_sample_spec format = sampleFormatOf(m_request.format);
    pa_channel_map channels;
    // Where the WAVEEX layout runs out of positions, the remaining channels become auxiliary ones,
    // so a high channel count still gets a map.
    pa_channel_map_init_extend(&channels, format.channels, PA_CHANNEL_MAP_WAVEEX);
    const char* const name = m_direction == PA_STREAM_PLAYBACK ? "Playback" : "Capture";
    m_stream.reset(pa_stream_new(context, name, &format, &channels));
    if (!m_stream || connect(get()) < 0)
        return false;
    m_connection.await(lock, [this] { return pa_stream_get_state(get()) != PA_STREAM_CREATING; });
    // Anything but READY counts as lost, including a stream that is still being created when the
    // wait ends.
    if (isLost())
        return false;

    const auto onData = [](pa_stream*, size_t, void* self) {
        static_cast<PulseStream*>(self)->readCaptured();
    };
    const auto onTiming = [](pa_stream*, void* self) { static_cast<PulseStream*>(self)->readTiming(); };
    pa_stream_set_read_callback(get(), onData, this);
    pa_stream_set_latency_update_callback(get(), onTiming, this);
    m_connection.loop().add(this);
    return true;
}

// At 48 kHz, stereo Int16 has 480 frames of 4 bytes in 10 ms, which makes 1920 bytes.
uint32_t PulseStream::fragmentBytes() const
{
    return uint32_t(m_request.format.framesIn(kFragmentUs) * m_request.format.bytesPerFrame());
}

bool PulseStream::setRunning(bool isRunning)
{
    if (isLost())
        return false;
    // Repeating the current state neither corks again nor moves the deadlines.
    if (std::exchange(m_isRunning, isRunning) != isRunning) {
        forget(pa_stream_cork(get(), !isRunning, nullptr, nullptr));
        // The first report is asked for after 10 ms, the later ones every 100 ms. Capture has no
        // progress deadline, since arriving data drives it.
        m_nextTimingUs = steadyTimeUs() + kFragmentUs;
        m_nextProgressUs = m_direction == PA_STREAM_PLAYBACK ? m_nextTimingUs : kNever;
    }
    return true;
}

void PulseStream::close(pa_stream* stream)
{
    // The callbacks carry a pointer to the PulseStream, which the server's stream may outlive.
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
    // A stream that a slow server is still setting up can only be closed once it is ready.
    const auto disconnectIfReady = [](pa_stream* late, void*) {
        if (pa_stream_get_state(late) == PA_STREAM_READY)
            pa_stream_disconnect(late);
    };
    pa_stream_set_state_callback(stream, disconnectIfReady, nullptr);
    disconnectIfReady(stream, nullptr);
    // The context holds a reference of its own, so a stream still being created lives on until the
    // state callback can disconnect it.
    pa_stream_unref(stream);
}

void PulseStream::readCaptured()
{
    const void* data = nullptr;
    size_t bytes = 0;
    // Zero bytes mean an empty buffer, which must not be dropped. A null pointer with a size is a
    // gap: it goes to the owner as silence and has to be dropped like data.
    while (pa_stream_peek(get(), &data, &bytes) == 0 && bytes > 0) {
        m_owner.onCaptured(static_cast<const std::byte*>(data), bytes);
        pa_stream_drop(get());
        // However many fragments are drained before `takeNews` looks, they make one piece of news.
        m_hasCaptured = true;
    }
}

// Places the report between the asking and now. At steady time 5,000,000 an age of 3 ms gives
// 4,997,000. If the wall clock has jumped ahead by a second, the result would be 3,997,000, and
// the time of asking is used instead.
void PulseStream::readTiming()
{
    const pa_timing_info* const timing = pa_stream_get_timing_info(get());
    if (!timing || timing->read_index_corrupt || timing->write_index_corrupt)
        return;
    // The report is stamped with the wall clock, which may have jumped.
    m_owner.onTiming(*timing,
                     std::max(steadyTimeUs() - int64_t(pa_timeval_age(&timing->timestamp)), m_timingAskedUs));
}

void PulseStream::askForTiming(int64_t nowUs)
{
    // The deadline moves even if the last request is unanswered, so requests do not pile up on a
    // slow server. `m_timingAskedUs` then stays that of the pending one.
    m_nextTimingUs = nowUs + kTimingIntervalUs;
    if (m_timingRequest && pa_operation_get_state(m_timingRequest.get()) == PA_OPERATION_RUNNING)
        return;
    m_timingAskedUs = nowUs;
    m_timingRequest.reset(pa_stream_update_timing_info(get(), nullptr, nullptr));
}

int64_t PulseStream::work(int64_t nowUs)
{
    if (!m_isRunning || isLost())
        return kNever;
    m_owner.onTurn();
    if (nowUs >= m_nextTimingUs)
        askForTiming(nowUs);
    return nowUs + kLongestSleepUs;
}

bool PulseStream::takeNews(int64_t nowUs)
{
    if (!m_request.onProgress)
        return false;
    // Loss is told once, whether or not the stream is running.
    if (isLost())
        return !std::exchange(m_hasToldLoss, true);

    // Capture moves on when sound arrives, playback with the clock.
    if (std::exchange(m_hasCaptured, false))
        return true;
    if (!m_isRunning || nowUs < m_nextProgressUs)
        return false;
    // Counted from now, not from the missed deadline: a turn due at 10,000 that comes at 18,000
    // sets 23,000, so lateness causes no burst.
    m_nextProgressUs = nowUs + kFragmentUs / 2;
    return true;
}

// Relies on `takeNews` having returned true, which it does only if `onProgress` is set. An empty
// function would throw.
void PulseStream::deliver()
{
    m_request.onProgress();
}
