/*
 * Queues sound for a sink and keeps count of how far it has played. write appends to m_unsent and
 * tells m_clock; send passes the bytes on, at once when the server's queue is short or the stream
 * is stopped, otherwise on the loop's next turn. onTiming feeds the server's own figures to the
 * clock. The loop's lock guards this state, and open must succeed before anything is written.
 */
#include "platform/sound/pulse/PulsePlaybackStream.h"

#include "platform/sound/SteadyTime.h"

namespace {

/// With this much in the server, a write is not worth waking the loop for.
constexpr int64_t kComfortableQueueUs = 100'000;

} // namespace

PulsePlaybackStream::PulsePlaybackStream(PulseConnection& connection, PulseVolumes& volumes,
                                         StreamRequest request)
    : m_volumes(volumes)
    , m_clock(request.format)
    , m_stream(connection, PA_STREAM_PLAYBACK, std::move(request), *this)
{
}

PulsePlaybackStream::~PulsePlaybackStream()
{
    const auto lock = m_stream.lock();
    m_volumes.leave(m_stream.get());
}

bool PulsePlaybackStream::open()
{
    const StreamRequest& request = m_stream.request();
    pa_buffer_attr buffer{};
    buffer.maxlength = UINT32_MAX;
    // 4800 frames of 8 bytes give a target of 38400 bytes.
    buffer.tlength = uint32_t(request.capacityFrames) * request.format.bytesPerFrame();
    // With none at all, the server would read on through an underrun and drop what is written next.
    buffer.prebuf = request.format.bytesPerFrame();
    buffer.minreq = m_stream.fragmentBytes();
    // The device is to hold one fragment, which leaves the whole queue for the writer to be late by.
    int flags = PulseStream::kCommonFlags | PA_STREAM_EARLY_REQUESTS;

    // write lets no more than capacityFrames queue up, so appending need not allocate.
    m_unsent.reserve(buffer.tlength);

    auto lock = m_stream.lock();
    const PulseVolumes::Choice chosen = m_volumes.chosenFor(request.endpointId);
    pa_cvolume volume;
    // PA_VOLUME_NORM is a mere filler: with no chosen level, null is passed in place of this
    // volume.
    pa_cvolume_set(&volume, request.format.channels, chosen.level.value_or(PA_VOLUME_NORM));
    if (chosen.isMuted)
        flags |= *chosen.isMuted ? PA_STREAM_START_MUTED : PA_STREAM_START_UNMUTED;

    const bool isOpen = m_stream.open(lock, [&](pa_stream* stream) {
        return pa_stream_connect_playback(stream, request.endpointId.c_str(), &buffer,
                                          pa_stream_flags_t(flags), chosen.level ? &volume : nullptr,
                                          nullptr);
    });
    if (isOpen)
        m_volumes.join(m_stream.get(), request.endpointId);
    return isOpen;
}

void PulsePlaybackStream::discard()
{
    const auto lock = m_stream.lock();
    // The flush drops what the server holds. What is kept here is cleared even when the stream is
    // lost.
    if (!m_stream.isLost())
        forget(pa_stream_flush(m_stream.get(), nullptr, nullptr));
    m_unsent.clear();
    m_clock.discard(steadyTimeUs());
}

bool PulsePlaybackStream::isLost() const
{
    const auto lock = m_stream.lock();
    return m_stream.isLost();
}

int64_t PulsePlaybackStream::latencyUs() const
{
    const auto lock = m_stream.lock();
    return m_latencyUs;
}

bool PulsePlaybackStream::write(std::span<const std::byte> frames)
{
    const auto lock = m_stream.lock();
    const StreamRequest& request = m_stream.request();
    const int64_t nowUs = steadyTimeUs();
    const PlaybackPosition position = m_clock.position(nowUs);
    const int64_t count = framesOf(frames.size());
    const auto queued = int64_t(position.written - position.consumed);
    // A block is taken whole or not at all. With room for 9600 frames and 9000 queued, 600 more
    // fit and 601 do not.
    if (m_stream.isLost() || frames.size() % request.format.bytesPerFrame() != 0 ||
        queued + count > request.capacityFrames)
        return false;

    // Taken before the insert, so it leaves out the new frames. At 48000 Hz the limit is 4800:
    // 5500 queued with 480 unsent leave 5020 in the server, and a running stream waits for the
    // next turn.
    const int64_t framesInServer = queued - framesOf(m_unsent.size());
    m_unsent.insert(m_unsent.end(), frames.begin(), frames.end());
    m_clock.write(count, nowUs);
    if (!m_stream.isRunning() || framesInServer < request.format.framesIn(kComfortableQueueUs))
        send();
    return true;
}

PlaybackPosition PulsePlaybackStream::position() const
{
    const auto lock = m_stream.lock();
    return m_clock.position(steadyTimeUs());
}

bool PulsePlaybackStream::setRunning(bool isRunning)
{
    const auto lock = m_stream.lock();
    if (!m_stream.setRunning(isRunning))
        return false;
    send();
    m_clock.setRunning(isRunning, steadyTimeUs());
    return true;
}

int64_t PulsePlaybackStream::framesOf(int64_t bytes) const
{
    // Rounds down, so write tests the remainder itself: 20 bytes of 8-byte frames would count as
    // 2.
    return bytes / m_stream.request().format.bytesPerFrame();
}

void PulsePlaybackStream::send()
{
    // Without a free callback the library copies the bytes, so m_unsent can be emptied right
    // after.
    if (!m_unsent.empty())
        pa_stream_write(m_stream.get(), m_unsent.data(), m_unsent.size(), nullptr, 0, PA_SEEK_RELATIVE);
    m_unsent.clear();
}

void PulsePlaybackStream::onTiming(const pa_timing_info& timing, int64_t timeUs)
{
    // The library has added to the write index what was written while the report was on its way.
    const int64_t queuedBytes = timing.write_index - timing.read_index + int64_t(m_unsent.size());
    m_latencyUs = int64_t(timing.sink_usec);
    // Frames in the sink have passed the read index, so they count as latency and not as queue.
    m_clock.measure(framesOf(queuedBytes), m_latencyUs, timeUs);
}
