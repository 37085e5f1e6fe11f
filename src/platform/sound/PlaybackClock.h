#pragma once

#include "platform/sound/SoundStream.h"

/// Knows how far a playback stream has come at any moment, from the server's occasional reports and the time
/// that has passed since. Not thread-safe.
class PlaybackClock {
public:
    explicit PlaybackClock(const StreamFormat& format);

    void setRunning(bool isRunning, int64_t nowUs);
    void write(int64_t frames, int64_t nowUs);
    void discard(int64_t nowUs);

    /// At `timeUs`, the device had yet to take `queuedFrames` of all that has been written by now.
    void measure(int64_t queuedFrames, int64_t latencyUs, int64_t timeUs);

    PlaybackPosition position(int64_t nowUs);

private:
    /// What the device would have taken by then from a queue that never ran dry.
    int64_t demandAt(int64_t timeUs) const;
    void anchor(int64_t frames, int64_t timeUs);

    const StreamFormat m_format;
    bool m_isRunning = false;
    int64_t m_anchorFrames = 0;
    int64_t m_anchorUs = 0;
    int64_t m_guessesUntilUs = 0; ///< Some time after the last report, or the start.
    int64_t m_latencyFrames = 0;
    int64_t m_written = 0;
    int64_t m_consumed = 0;
    int64_t m_played = 0;
};
