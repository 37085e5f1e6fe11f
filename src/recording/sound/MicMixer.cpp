/*
 * Pairs queued microphone chunks with the sound by time stamps in microseconds, adding at most one
 * chunk per call. `mixInto` drops chunks that are too old, then mixes the front one if it is near
 * enough or leaves it for a later call. Chunks lost to age or overflow lengthen a run that a
 * successful mix ends.
 */
#include "recording/sound/MicMixer.h"

#include "audio/devices/SoundFormat.h"

#include <QDebug>

namespace {

constexpr int kMaxAgeMs = 50;
constexpr int kMaxStaleInARow = 3000;

} // namespace

void MicMixer::add(SoundChunk chunk)
{
    // Chunks stamped ahead of the sound wait for a time that may never come.
    if (m_queue.size() >= kMaxQueuedChunks) {
        if (const auto count = m_overflows.count())
            qInfo().noquote() << "The microphone runs ahead of the sound; its oldest chunk is dropped"
                              << LogThrottle::times(*count);
        m_queue.pop_front();
        ++m_counters.stale;
        ++m_staleInARow;
    }
    m_queue.push_back(std::move(chunk));
}

bool MicMixer::mixInto(SoundChunk& sound)
{
    dropStaleChunks(sound);
    m_counters.left = static_cast<int>(m_queue.size());

    // Stale chunks are gone by now, so ages from -50 to 50 ms pass. For sound at 1,000,000 µs, a
    // chunk at 1,040,000 has age -40 and is mixed; one at 1,060,000 has -60 and waits.
    if (!m_queue.empty() && frontAgeMs(sound) >= -kMaxAgeMs) {
        // The sum is an `int`, so 30000 + 10000 reaches `saturate` as 40000, not wrapped. Sound
        // beyond the end of a shorter chunk stays as it was.
        std::ranges::transform(sound.samples, m_queue.front().samples, sound.samples.begin(),
                               [](int played, int spoken) { return saturate(played + spoken); });
        m_queue.pop_front();
        ++m_counters.used;
        m_staleInARow = 0;
    }
    if (m_staleInARow <= kMaxStaleInARow)
        return true;

    qInfo("micphone data is wrong many times");
    m_staleInARow = 0;
    return false;
}

int64_t MicMixer::frontAgeMs(const SoundChunk& sound) const
{
    // Positive when the chunk is older than the sound. The queue must not be empty. Division drops
    // the fraction, so 50,999 µs counts as 50 ms and is not yet stale.
    return (sound.timestampUs - m_queue.front().timestampUs) / 1000;
}

void MicMixer::dropStaleChunks(const SoundChunk& sound)
{
    while (!m_queue.empty() && frontAgeMs(sound) > kMaxAgeMs) {
        const int ageMs = static_cast<int>(frontAgeMs(sound));
        qInfo().nospace() << "Pop this overtime mic data, diftime is " << ageMs << " sys time "
                          << sound.timestampUs << " mic time " << m_queue.front().timestampUs
                          << " micSize is " << m_queue.size();
        m_queue.pop_front();
        ++m_counters.stale;
        m_counters.oldestStaleMs = std::max(m_counters.oldestStaleMs, ageMs);
        ++m_staleInARow;
    }
}
