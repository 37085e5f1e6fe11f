#pragma once

#include "audio/devices/PlayoutClock.h"
#include "audio/devices/SoundFormat.h"

/// Dates the microphone's chunks on the playout clock, so that a recording can pair them with the played
/// sound however far the sound card has drifted. Belongs to the capture thread.
class CaptureStamper {
public:
    /// When the oldest of `waitingChunks` began.
    int64_t timestampUs(int64_t nowMs, int waitingChunks, PlayoutClock::Reading clock)
    {
        return (nowMs - waitingChunks * kChunkMs + offsetMs(clock)) * 1000;
    }

    /// How far the playout clock is ahead of the performance counter. To be asked for every chunk.
    int64_t offsetMs(PlayoutClock::Reading clock)
    {
        if (clock.frames == 0)
            m_offsetMs = 0;
        else if (clock.elapsedMs > kSettlingMs && clock.frames % kChunksPerCorrection == 0)
            m_offsetMs = static_cast<int64_t>(clock.frames * kChunkMs - clock.elapsedMs);
        return m_offsetMs;
    }

private:
    static constexpr uint64_t kSettlingMs = 10000;
    static constexpr uint64_t kChunksPerCorrection = 500;

    int64_t m_offsetMs = 0;
};
