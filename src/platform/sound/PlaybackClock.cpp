#include "platform/sound/PlaybackClock.h"

#include <algorithm>
#include <utility>

namespace {

/// A server that has been silent for longer may be frozen, and must not seem to play on.
constexpr int64_t kLongestGuessUs = 250'000;

} // namespace

PlaybackClock::PlaybackClock(const StreamFormat& format)
    : m_format(format)
{
}

void PlaybackClock::setRunning(bool isRunning, int64_t nowUs)
{
    anchor(demandAt(nowUs), nowUs);
    if (isRunning && !std::exchange(m_isRunning, true))
        m_guessesUntilUs = nowUs + kLongestGuessUs;
    m_isRunning = isRunning;
}

void PlaybackClock::write(int64_t frames, int64_t nowUs)
{
    position(nowUs);
    // The device has filled the underrun with silence, and does not take these frames to make up for it.
    if (demandAt(nowUs) >= m_written)
        anchor(m_written, nowUs);
    m_written += frames;
}

void PlaybackClock::discard(int64_t nowUs)
{
    m_played = m_consumed = m_written;
    anchor(m_written, nowUs);
}

void PlaybackClock::measure(int64_t queuedFrames, int64_t latencyUs, int64_t timeUs)
{
    m_latencyFrames = m_format.framesIn(latencyUs);
    m_guessesUntilUs = timeUs + kLongestGuessUs;
    // An empty queue does not tell how long ago it ran dry, and its last frames may still be in the device.
    anchor(queuedFrames > 0 ? m_written - queuedFrames : std::max(m_written, demandAt(timeUs)), timeUs);
}

PlaybackPosition PlaybackClock::position(int64_t nowUs)
{
    const int64_t demand = demandAt(nowUs);
    m_consumed = std::clamp(demand, m_consumed, m_written);
    m_played = std::clamp(demand - m_latencyFrames, m_played, m_consumed);
    return {uint64_t(m_written), uint64_t(m_consumed), uint64_t(m_played)};
}

int64_t PlaybackClock::demandAt(int64_t timeUs) const
{
    // However often the queue seems to run dry and the guess starts again: a frozen server takes nothing.
    const int64_t elapsedUs =
        m_isRunning ? std::max<int64_t>(std::min(timeUs, m_guessesUntilUs) - m_anchorUs, 0) : 0;
    return m_anchorFrames + m_format.framesIn(elapsedUs);
}

void PlaybackClock::anchor(int64_t frames, int64_t timeUs)
{
    m_anchorFrames = frames;
    m_anchorUs = timeUs;
}
