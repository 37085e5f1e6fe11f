#pragma once

#include "platform/sound/PlaybackClock.h"
#include "platform/sound/pulse/PulseStream.h"
#include "platform/sound/pulse/PulseVolumes.h"

/// Plays on the sink that the request names. Its queue is in the server, so it plays on however late this
/// process is scheduled.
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
    int64_t framesOf(int64_t bytes) const;
    void send();
    void onTurn() override { send(); }
    void onTiming(const pa_timing_info& timing, int64_t timeUs) override;

    // Guarded by the loop's lock.
    PulseVolumes& m_volumes;
    mutable PlaybackClock m_clock;
    int64_t m_latencyUs = PulseStream::kFragmentUs;
    /// Written, and sent with the loop's next turn.
    std::vector<std::byte> m_unsent;
    PulseStream m_stream;
};
