#include "platform/sound/pulse/PulsePlaybackStream.h"

#include "platform/sound/SteadyTime.h"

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
    buffer.tlength = uint32_t(request.capacityFrames) * request.format.bytesPerFrame();
    // With none at all, the server would read on through an underrun and drop what is written next.
    buffer.prebuf = request.format.bytesPerFrame();
    buffer.minreq = m_stream.fragmentBytes();
    // The device is to hold one fragment, which leaves the whole queue for the writer to be late by.
    int flags = PulseStream::kCommonFlags | PA_STREAM_EARLY_REQUESTS;

    auto lock = m_stream.lock();
    const PulseVolumes::Choice chosen = m_volumes.chosenFor(request.endpointId);
    pa_cvolume volume;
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
    if (!m_stream.isLost())
        forget(pa_stream_flush(m_stream.get(), nullptr, nullptr));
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
    const size_t count = frames.size() / request.format.bytesPerFrame();
    if (m_stream.isLost() || position.written - position.consumed + count > size_t(request.capacityFrames))
        return false;
    if (frames.empty())
        return true;
    if (pa_stream_write(m_stream.get(), frames.data(), frames.size(), nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return false;
    m_clock.write(int64_t(count), nowUs);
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
    m_clock.setRunning(isRunning, steadyTimeUs());
    return true;
}

void PulsePlaybackStream::onTiming(const pa_timing_info& timing, int64_t timeUs)
{
    // The library has added to the write index what was written while the report was on its way.
    const int64_t queuedBytes = timing.write_index - timing.read_index;
    m_latencyUs = int64_t(timing.sink_usec);
    m_clock.measure(queuedBytes / m_stream.request().format.bytesPerFrame(), m_latencyUs, timeUs);
}
