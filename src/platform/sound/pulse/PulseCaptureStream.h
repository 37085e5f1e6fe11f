#pragma once

#include "platform/sound/CaptureQueue.h"
#include "platform/sound/pulse/PulseStream.h"

/// Records from the source that the request names.
class PulseCaptureStream final : public CaptureStream, private PulseStream::Owner {
public:
    PulseCaptureStream(PulseConnection& connection, StreamRequest request);

    /// Waits for the server. Nothing else may be called unless it succeeds.
    bool open();

    bool start() override;
    bool stop() override;
    void discard() override;
    bool isLost() const override;
    int64_t latencyUs() const override;
    int available() const override;
    CapturedBlock read(std::span<std::byte> into) override;
    uint64_t position() const override;

private:
    void onTiming(const pa_timing_info& timing, int64_t timeUs) override;
    void onCaptured(const std::byte* data, size_t bytes) override;

    // Guarded by the loop's lock.
    CaptureQueue m_queue;
    int64_t m_latencyUs = 0;
    /// False from a start until the first report.
    bool m_isTimed = false;
    PulseStream m_stream;
};
