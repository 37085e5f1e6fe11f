#pragma once

#include "audio/devices/SoundFormat.h"
#include "audio/devices/wave/CaptureStamper.h"
#include "audio/engine/base/AudioPacket.h"

#include <cstdlib>

/// Puts the microphone's blocks on the playout clock, by which a recorder pairs them with its other sound.
/// The Core Audio microphones give no time or the wall clock's, so their blocks are stamped here.
class BlockStamper {
public:
    /// A recording's sound falls behind the performance counter by all that a speaker did not play, and
    /// drifts with its sound card. Call it for every chunk.
    void follow(PlayoutClock::Reading clock) { m_offsetUs = m_playout.offsetMs(clock) * 1000; }

    /// When the last chunk of a block that arrives at `nowUs` began. Call it for every block.
    int64_t stamp(int64_t deviceStampUs, int64_t nowUs)
    {
        if (deviceStampUs != 0 && std::abs(nowUs - deviceStampUs) < kOtherClockUs)
            return deviceStampUs;

        // Blocks arrive late by varying amounts but never early, so the most punctual ones tell the time.
        const int64_t latestUs = nowUs - kChunkUs;
        const int64_t expectedUs = m_lastUs + AudioPacket::kBlockMs * 1000 + kDriftUs;
        m_lastUs = latestUs - expectedUs > kGapUs ? latestUs : std::min(expectedUs, latestUs);
        return m_lastUs + m_offsetUs;
    }

private:
    static constexpr int64_t kOtherClockUs = 3'600'000'000;
    static constexpr int64_t kDriftUs = 20;    ///< A block, for a sound card that is slow by up to 0.1 %.
    static constexpr int64_t kGapUs = 200'000; ///< A block later than this follows sound that was lost.

    CaptureStamper m_playout;
    int64_t m_offsetUs = 0;
    int64_t m_lastUs = 0; ///< On the performance counter.
};
