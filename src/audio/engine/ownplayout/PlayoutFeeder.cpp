#include "audio/engine/ownplayout/PlayoutFeeder.h"

#include "audio/engine/ownplayout/PlayoutHandOver.h"
#include "core/Clock.h"

namespace {

constexpr int kFeedIntervalMs = 20;

/// How far ahead of what is heard the feeder keeps: as much as its output holds, counting what it holds.
/// More would only make the voice late.
constexpr size_t kAheadSamples = kOutputBufferMs / kChunkMs * kPlayoutFormat.chunkSamples();

} // namespace

PlayoutFeeder::PlayoutFeeder(Pull pull, std::shared_ptr<PlayoutHandOver> handOver)
    : Worker("PlayoutFeeder")
    , m_pull(std::move(pull))
    , m_handOver(std::move(handOver))
{
    m_unheard.handedUntil(Clock::nowMs());
    m_feedTimer.setTimerType(Qt::PreciseTimer);
    adopt(m_feedTimer);
    connect(&m_feedTimer, &QTimer::timeout, this, &PlayoutFeeder::feed);
    post([this] { m_feedTimer.start(kFeedIntervalMs); });
}

void PlayoutFeeder::quit()
{
    m_feedTimer.stop();
    Worker::quit();
}

void PlayoutFeeder::feed()
{
    const int64_t nowMs = Clock::nowMs();
    const bool isHeard = UnheardSound::isHeard(nowMs, m_handOver->lastDemandMs());
    if (isHeard && !m_wasHeard)
        m_returnedAtMs = nowMs;
    m_wasHeard = isHeard;
    // What was handed when the output came back it takes at its next turn.
    if (m_returnedAtMs && m_handOver->lastDemandMs() > *m_returnedAtMs) {
        m_unheard.beganAgain(m_handOver->lastDemandMs(), 0);
        m_lag.began(m_handOver->played(), m_handOver->lastDemandMs());
        m_returnedAtMs.reset();
    }
    // Sound kept while nobody plays it would make the voice late for good once it plays again.
    if (!isHeard)
        m_handOver->clear();

    const int handed = isHeard ? pullChunks(chunksAhead(), true) : 0;
    const int behind = isHeard ? m_unheard.chunksBehind(handed, nowMs) : m_unheard.chunksDue(nowMs);
    m_lag.noteDropped(behind);
    // An output that comes back is paced afresh once it has begun again.
    const int late = isHeard && !m_returnedAtMs ? m_lag.chunksLate(m_handOver->played(), nowMs) : 0;
    pullChunks(behind + late, false);
}

int PlayoutFeeder::pullChunks(int count, bool handOver)
{
    int pulled = 0;
    for (; pulled < count && !isStopping() && pullChunk(); ++pulled) {
        if (handOver)
            m_handOver->put(m_chunk);
    }
    return pulled;
}

int PlayoutFeeder::chunksAhead()
{
    // Only what the output is seen to take is made up for: one that has yet to start, or stands still, must
    // not be handed more than it holds, which would be heard late.
    const size_t ahead = m_handOver->ahead();
    const auto chunks = ahead >= kAheadSamples
                            ? 0
                            : static_cast<int>((kAheadSamples - ahead + m_chunk.size() - 1) / m_chunk.size());
    // Should the output take nothing from now on, what falls due after all that it has been handed is pulled.
    m_unheard.handedUntil(m_handOver->handedUntilMs() + int64_t{chunks} * kChunkMs);
    return chunks;
}

bool PlayoutFeeder::pullChunk()
{
    if (m_isDetached)
        return false;
    m_pull(m_chunk);
    return true;
}
