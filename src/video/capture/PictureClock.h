#pragma once

#include "audio/devices/PlayoutClock.h"

#include <cstdint>
#include <optional>

/// Gives the pictures of a recording their time stamps, so that they stay in step with its sound.
///
/// A stamp is the time since the first picture, not a count: pictures that a busy machine missed leave a gap
/// and do not shift the later ones. Once the playout clock has settled, time runs at the sound card's pace,
/// and time that the sound does not count, as when the process stood still, the pictures leave out too.
class PictureClock {
public:
    static constexpr int kFps = 15;

    /// The stamp, in 1/`kFps` s, of the picture captured at `nowUs`. Stamps start at 0 and strictly rise; a
    /// picture that comes too early for the next one gets none, and is to be dropped.
    std::optional<int64_t> stamp(int64_t nowUs, PlayoutClock::Reading sound);

    /// Leaves out the time since the last call, as for a pause.
    void skipTo(int64_t nowUs);

private:
    void followSound(PlayoutClock::Reading sound);

    std::optional<int64_t> m_lastUs;
    int64_t m_elapsedUs = 0;
    PlayoutClock::Reading m_lastSound;
    int64_t m_soundLeadUs = 0; ///< How far the sound has run ahead of the performance counter.
    double m_smoothedLeadUs = 0;
    int64_t m_nextStamp = 0;
    std::optional<int64_t> m_waitsForSoundSinceUs; ///< Since the first picture after a standstill.
};
