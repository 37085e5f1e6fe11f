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

int64_t leadUs(PlayoutClock::Reading sound)
{
    return (static_cast<int64_t>(sound.frames) * kChunkMs - static_cast<int64_t>(sound.elapsedMs)) * 1000;
}

} // namespace

std::optional<int64_t> PictureClock::stamp(int64_t nowUs, PlayoutClock::Reading sound)
{
    m_elapsedUs += nowUs - m_lastUs.value_or(nowUs);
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
    if (wasSettled && !restarted)
        m_soundLeadUs += leadUs(sound) - leadUs(last);
    m_smoothedLeadUs += (m_soundLeadUs - m_smoothedLeadUs) / kSmoothingPictures;
}
