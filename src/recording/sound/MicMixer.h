#pragma once

#include "core/LogThrottle.h"
#include "recording/sound/SoundChunk.h"

#include <deque>

/// Holds the microphone's chunks until the sound of their time comes by, and adds them to it. The
/// microphone brings nothing while nobody speaks, so chunks are paired by their time stamps.
/// One thread at a time.
class MicMixer {
public:
    struct Counters {
        int used = 0;
        int left = 0;          ///< Queued at the latest pairing, the paired chunk included.
        uint64_t stale = 0;    ///< Dropped because the sound of their time had passed.
        int oldestStaleMs = 0; ///< The greatest age among those.
    };

    /// 5 s: more than twice what the sound lags behind the microphone.
    static constexpr size_t kMaxQueuedChunks = 500;

    /// Beyond `kMaxQueuedChunks`, drops the oldest as stale.
    void add(SoundChunk chunk);
    void clear() { m_queue.clear(); }

    /// Returns false once for every half minute of speech that was stale from end to end.
    [[nodiscard]] bool mixInto(SoundChunk& sound);

    const Counters& counters() const { return m_counters; }

private:
    int64_t frontAgeMs(const SoundChunk& sound) const;
    void dropStaleChunks(const SoundChunk& sound);

    std::deque<SoundChunk> m_queue; ///< Oldest first.
    Counters m_counters;
    int m_staleInARow = 0;
    LogThrottle m_overflows;
};
