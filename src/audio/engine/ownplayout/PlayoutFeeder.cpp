#include "audio/engine/ownplayout/PlayoutFeeder.h"

#include "audio/engine/ownplayout/PlayoutHandOver.h"
#include "core/Clock.h"

namespace {

constexpr int kFeedIntervalMs = 20;

/// How far ahead of its output the feeder keeps: more than the output takes between two of its turns.
constexpr size_t kAheadSamples = 6 * kPlayoutFormat.chunkSamples();

/// An output that has had no room for this long is taken to play nothing: several of its turns.
constexpr int64_t kSilentOutputMs = 200;

/// The most sound pulled at once for an output that plays nothing: more than the longest queue holds.
constexpr int64_t kMostDueMs = 30'000;

} // namespace

PlayoutFeeder::PlayoutFeeder(Pull pull, std::shared_ptr<PlayoutHandOver> handOver)
    : Worker("PlayoutFeeder")
    , m_pull(std::move(pull))
    , m_handOver(std::move(handOver))
    , m_pulledUntilMs(Clock::nowMs())
{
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
    for (int chunks = chunksToPull(Clock::nowMs()); chunks > 0 && !isStopping() && pullChunk(); --chunks)
        m_handOver->put(m_chunk);
}

int PlayoutFeeder::chunksToPull(int64_t nowMs)
{
    const int64_t lastDemandMs = m_handOver->lastDemandMs();
    if (nowMs - lastDemandMs > kSilentOutputMs) {
        // After a stall, what was due long before is gone from the queue anyway.
        m_pulledUntilMs = std::max(m_pulledUntilMs, nowMs - kMostDueMs);
        const auto chunks = static_cast<int>((nowMs - m_pulledUntilMs) / kChunkMs);
        m_pulledUntilMs += int64_t{chunks} * kChunkMs;
        return chunks;
    }
    // Should the output take nothing from now on, what falls due after what it has been handed is pulled.
    const size_t queued = m_handOver->size();
    m_pulledUntilMs = lastDemandMs + static_cast<int64_t>(queued / m_chunk.size()) * kChunkMs;
    return queued >= kAheadSamples
               ? 0
               : static_cast<int>((kAheadSamples - queued + m_chunk.size() - 1) / m_chunk.size());
}

bool PlayoutFeeder::pullChunk()
{
    if (m_isDetached)
        return false;
    m_pull(m_chunk);
    return true;
}
