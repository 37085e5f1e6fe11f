#include "audio/engine/base/UnheardSound.h"

#include "audio/devices/SoundFormat.h"

#include <algorithm>

namespace {

/// The most sound given up at once: more than the longest queue holds. After a stall, what was due long
/// before is gone from the queues anyway.
constexpr int64_t kMostDueMs = 30'000;

/// An output that seems this little behind may only have told late of what it took.
constexpr int64_t kToleratedChunksBehind = 1;

} // namespace

int UnheardSound::chunksDue(int64_t nowMs, int64_t fromMs)
{
    const int64_t dueFromMs = std::max({m_dueFromMs, fromMs, nowMs - kMostDueMs});
    const auto chunks = static_cast<int>(std::max<int64_t>(0, nowMs - dueFromMs) / kChunkMs);
    if (chunks > 0)
        m_dueFromMs = dueFromMs + int64_t{chunks} * kChunkMs;
    return chunks;
}

int UnheardSound::chunksBehind(int handed, int64_t nowMs)
{
    if (!m_start || nowMs - m_start->atMs > kStartingMs) {
        m_start.reset();
        return 0;
    }
    m_start->handed += handed;
    const int64_t due = (nowMs - m_start->atMs) / kChunkMs;
    const auto behind =
        static_cast<int>(std::max<int64_t>(0, due - kToleratedChunksBehind - m_start->handed));
    m_start->handed += behind;
    return behind;
}
