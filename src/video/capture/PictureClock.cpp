#include "video/capture/PictureClock.h"

#include <cmath>
#include <utility>

namespace {

/// A device fills its buffers in a burst when it starts, which says nothing about its pace.
constexpr uint64_t kSoundSettlesMs = 1000;
constexpr int64_t kChunkMs = 10;

/// Sound arrives in bursts, so its lead is averaged over about this many pictures.
constexpr double kSmoothingPictures = 15;

/// A little over half a picture, so that jitter around the half does not drop and skip by turns.
constexpr double kTolerancePictures = 0.6;

/// Half a second, far beyond the bursts of sound and the pictures' jitter: time that the process stood still
/// (a debugger, a paused virtual machine), or that the sound lost, all at once.
constexpr int64_t kStepUs = 500'000;

int64_t leadUs(PlayoutClock::Reading sound)
{
    return (static_cast<int64_t>(sound.frames) * kChunkMs - static_cast<int64_t>(sound.elapsedMs)) * 1000;
}

} // namespace

std::optional<int64_t> PictureClock::stamp(int64_t nowUs, PlayoutClock::Reading sound)
{
    // After the process stood still, the sound tells how much of that time it counts, once its clock has
    // moved on: until then, for half a second at most, a picture has no place.
    const int64_t gapUs = nowUs - m_lastUs.value_or(nowUs);
    const int64_t soundMovedUs = (static_cast<int64_t>(sound.elapsedMs) - m_lastSound.elapsedMs) * 1000;
    // A clock that starts anew, as when the sound's device is opened again, says nothing of the time between.
    const bool soundStartedAnew = sound.elapsedMs < m_lastSound.elapsedMs;
    const bool soundLagsBehind = sound.elapsedMs > 0 && !soundStartedAnew && soundMovedUs < gapUs - kStepUs;
    if (soundLagsBehind && nowUs - m_waitsForSoundSinceUs.value_or(nowUs) < kStepUs) {
        m_waitsForSoundSinceUs = m_waitsForSoundSinceUs.value_or(nowUs);
        return std::nullopt;
    }
    m_waitsForSoundSinceUs.reset();

    m_elapsedUs += gapUs;
    m_lastUs = nowUs;
    followSound(sound);

    const double exact = (m_elapsedUs + m_smoothedLeadUs) * kFps / 1e6;
    if (exact < m_nextStamp - kTolerancePictures)
        return std::nullopt;
    if (exact > m_nextStamp + kTolerancePictures)
        m_nextStamp = std::llround(exact);
    return m_nextStamp++;
}

void PictureClock::skipTo(int64_t nowUs)
{
    if (m_lastUs)
        m_lastUs = nowUs;
}

/// Only changes count: the clock may be left over from an earlier recording, or start anew in this one.
void PictureClock::followSound(PlayoutClock::Reading sound)
{
    const PlayoutClock::Reading last = std::exchange(m_lastSound, sound);
    const bool wasSettled = last.frames > 0 && last.elapsedMs > kSoundSettlesMs;
    const bool restarted = sound.frames < last.frames || sound.elapsedMs < last.elapsedMs;
    if (wasSettled && !restarted) {
        const int64_t changeUs = leadUs(sound) - leadUs(last);
        m_soundLeadUs += changeUs;
        // A step is followed at once: smoothed, it would first leave a gap and then drop as many pictures.
        if (std::abs(changeUs) > kStepUs)
            m_smoothedLeadUs += static_cast<double>(changeUs);
    }
    m_smoothedLeadUs += (m_soundLeadUs - m_smoothedLeadUs) / kSmoothingPictures;
}
