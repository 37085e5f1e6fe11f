#pragma once

#include "platform/sound/PlaybackClock.h"
#include "platform/sound/pulse/PulseStream.h"
#include "platform/sound/pulse/PulseVolumes.h"

/// Plays on the sink that the request names. Its queue is in the server, so what has been written is played
/// however late this process is scheduled.
class PulsePlaybackStream final : public PlaybackStream, private PulseStream::Owner {
public:
    PulsePlaybackStream(PulseConnection& connection, PulseVolumes& volumes, StreamRequest request);
    ~PulsePlaybackStream() override;

    /// Waits for the server. Nothing else may be called unless it succeeds.
    bool open();

    bool start() override { return setRunning(true); }
    bool stop() override { return setRunning(false); }
    void discard() override;
    bool isLost() const override;
    int64_t latencyUs() const override;
    bool write(std::span<const std::byte> frames) override;
    PlaybackPosition position() const override;

private:
    bool setRunning(bool isRunning);
    void onTiming(const pa_timing_info& timing, int64_t timeUs) override;

    // Guarded by the loop's lock.
    PulseVolumes& m_volumes;
    mutable PlaybackClock m_clock;
    int64_t m_latencyUs = PulseStream::kFragmentUs;
    PulseStream m_stream;
};
