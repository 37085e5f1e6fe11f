#include "audio/engine/ownplayout/OutputLag.h"

#include "audio/devices/SoundFormat.h"
#include "audio/engine/base/UnheardSound.h"

#include <algorithm>

namespace {

/// While an output starts, it is paced by how far it falls behind real time. Then how late it plays is looked
/// at for this long, and kept from then on.
constexpr int64_t kSettlingMs = 500;

/// A lag is made up for only once it has lasted this long: an output's report of what it took may come
/// late by several of its turns.
constexpr int64_t kLastingMs = 300;

/// A lag this small is left, since what the output tells of what it took comes in steps of its own: giving
/// up more might make the voice earlier than it was.
constexpr int64_t kToleratedLagMs = kChunkMs;

} // namespace

void OutputLag::began(PlayoutHandOver::Played played, int64_t nowMs)
{
    *this = OutputLag{};
    m_from = played;
    m_beganMs = nowMs;
}

int64_t OutputLag::lagMs(PlayoutHandOver::Played played) const
{
    const auto playedMs = static_cast<int64_t>((played.samples - m_from.samples) * 1000 /
                                               (kPlayoutFormat.sampleRate * kPlayoutFormat.channels));
    return played.atMs - m_from.atMs - playedMs - m_droppedChunks * kChunkMs;
}

int OutputLag::chunksLate(PlayoutHandOver::Played played, int64_t nowMs)
{
    const int64_t sinceMs = nowMs - m_beganMs;
    if (sinceMs < UnheardSound::kStartingMs || played.atMs < m_from.atMs)
        return 0;
    const int64_t lagMs = this->lagMs(played);
    if (sinceMs < UnheardSound::kStartingMs + kSettlingMs) {
        m_settledLagMs = std::min(m_settledLagMs.value_or(lagMs), lagMs);
        m_lookedFromMs = nowMs;
        return 0;
    }
    if (!m_settledLagMs)
        m_settledLagMs = lagMs;
    m_leastLagMs = std::min(m_leastLagMs.value_or(lagMs), lagMs);
    if (nowMs - m_lookedFromMs < kLastingMs)
        return 0;
    const auto late =
        static_cast<int>(std::max<int64_t>(0, *m_leastLagMs - *m_settledLagMs - kToleratedLagMs) / kChunkMs);
    m_lookedFromMs = nowMs;
    m_leastLagMs.reset();
    m_droppedChunks += late;
    return late;
}
