/*
 * Passes recorded sound from the loop's thread to whichever thread reads it. Fragments reach
 * onCaptured and clock reports reach onTiming; both feed m_queue, which read, available and
 * position consult under the loop's lock. open must succeed first, since it connects the stream
 * that start and stop then run or pause.
 */
#include "platform/sound/pulse/PulseCaptureStream.h"

#include "platform/sound/SteadyTime.h"

PulseCaptureStream::PulseCaptureStream(PulseConnection& connection, StreamRequest request)
    : m_queue(request.format, request.capacityFrames)
    , m_stream(connection, PA_STREAM_RECORD, std::move(request), *this)
{
}

bool PulseCaptureStream::open()
{
    // The fragment size is the one value chosen here; UINT32_MAX leaves the rest to the server.
    const pa_buffer_attr buffer{UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX, m_stream.fragmentBytes()};
    const auto flags = pa_stream_flags_t(PulseStream::kCommonFlags | PA_STREAM_ADJUST_LATENCY);
    auto lock = m_stream.lock();
    return m_stream.open(lock, [&](pa_stream* stream) {
        return pa_stream_connect_record(stream, m_stream.request().endpointId.c_str(), &buffer, flags);
    });
}

bool PulseCaptureStream::start()
{
    const auto lock = m_stream.lock();
    // A start while already running keeps the timing it has.
    if (!m_stream.isRunning())
        m_isTimed = false;
    return m_stream.setRunning(true);
}

bool PulseCaptureStream::stop()
{
    const auto lock = m_stream.lock();
    return m_stream.setRunning(false);
}

void PulseCaptureStream::discard()
{
    const auto lock = m_stream.lock();
    m_queue.discard();
}

bool PulseCaptureStream::isLost() const
{
    const auto lock = m_stream.lock();
    return m_stream.isLost();
}

int64_t PulseCaptureStream::latencyUs() const
{
    const auto lock = m_stream.lock();
    return m_latencyUs;
}

int PulseCaptureStream::available() const
{
    const auto lock = m_stream.lock();
    return m_queue.available();
}

CapturedBlock PulseCaptureStream::read(std::span<std::byte> into)
{
    const auto lock = m_stream.lock();
    return m_queue.read(into, steadyTimeUs());
}

uint64_t PulseCaptureStream::position() const
{
    const auto lock = m_stream.lock();
    return m_queue.position();
}

void PulseCaptureStream::onTiming(const pa_timing_info& timing, int64_t timeUs)
{
    const int64_t framesOnTheirWay =
        (timing.write_index - timing.read_index) / m_stream.request().format.bytesPerFrame();
    // Only a monitor has a sink.
    m_latencyUs = int64_t(timing.source_usec + timing.sink_usec);
    // With the queue at 48000, 3840 bytes on their way at 8 bytes a frame and a source_usec of
    // 10000, position 48480 is dated 10 ms before timeUs.
    m_queue.measure(m_queue.position() + framesOnTheirWay, timeUs - int64_t(timing.source_usec));
    m_isTimed = true;
}

void PulseCaptureStream::onCaptured(const std::byte* data, size_t bytes)
{
    m_queue.push(data, bytes);
    // Until a report comes, the time of arrival stands in for it.
    if (!m_isTimed)
        m_queue.measure(m_queue.position(), steadyTimeUs());
}
