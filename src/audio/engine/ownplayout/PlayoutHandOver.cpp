/*
 * Moves samples from the thread that puts them to the one that takes them through a ring of fixed
 * size, and keeps the counts and times that tell how far playing has come. Every method locks the
 * same mutex, so what it reads belongs together. An output takes first and then reports what it
 * holds, since `noteHeldByOutput` works from the state after the takes.
 */
#include "audio/engine/ownplayout/PlayoutHandOver.h"

#include "audio/devices/SoundFormat.h"

#include <algorithm>

PlayoutHandOver::PlayoutHandOver(size_t capacity, int64_t nowMs)
    : m_ring(capacity)
    , m_played{0, nowMs}
    , m_lastDemandMs(nowMs)
    , m_heldSinceMs(nowMs)
{
}

void PlayoutHandOver::put(std::span<const int16_t> samples)
{
    const std::lock_guard lock(m_mutex);
    m_putCount += samples.size();
    samples = samples.last(std::min(samples.size(), m_ring.size()));
    // With a ring of 10 that holds 8, putting 5 pushes out 3: `m_oldest` moves on by 3, 5 old
    // samples stay and the 5 new ones fill the ring.
    const size_t pushedOut = m_size + samples.size() - std::min(m_size + samples.size(), m_ring.size());
    m_oldest = (m_oldest + pushedOut) % m_ring.size();
    m_size -= pushedOut;
    for (const int16_t sample : samples)
        m_ring[(m_oldest + m_size++) % m_ring.size()] = sample;
}

size_t PlayoutHandOver::take(std::span<int16_t> out, int64_t nowMs)
{
    const std::lock_guard lock(m_mutex);
    m_lastDemandMs = nowMs;
    const size_t count = std::min(out.size(), m_size);
    for (size_t i = 0; i < count; ++i)
        out[i] = m_ring[(m_oldest + i) % m_ring.size()];
    m_oldest = (m_oldest + count) % m_ring.size();
    m_size -= count;
    return count;
}

void PlayoutHandOver::clear()
{
    const std::lock_guard lock(m_mutex);
    m_size = 0;
}

void PlayoutHandOver::noteHeldByOutput(size_t samples, int64_t nowMs)
{
    const std::lock_guard lock(m_mutex);
    m_heldByOutput = samples;
    m_heldSinceMs = nowMs;
    m_isOutputLost = false;
    // Of 1000 samples put, with 200 queued and 300 held, 500 count as played. The minimum keeps
    // the unsigned difference from wrapping if more is reported as held.
    m_played = {m_putCount - m_size - std::min(samples, m_putCount - m_size), nowMs};
}

void PlayoutHandOver::noteOutputLost()
{
    const std::lock_guard lock(m_mutex);
    m_isOutputLost = true;
}

PlayoutHandOver::Played PlayoutHandOver::played() const
{
    const std::lock_guard lock(m_mutex);
    return m_played;
}

size_t PlayoutHandOver::size() const
{
    const std::lock_guard lock(m_mutex);
    return m_size;
}

size_t PlayoutHandOver::ahead() const
{
    const std::lock_guard lock(m_mutex);
    return m_size + m_heldByOutput;
}

int64_t PlayoutHandOver::handedUntilMs() const
{
    const std::lock_guard lock(m_mutex);
    const size_t handed = m_size + (m_isOutputLost ? m_heldByOutput : 0);
    return m_heldSinceMs + static_cast<int64_t>(handed / kPlayoutFormat.chunkSamples()) * kChunkMs;
}

int64_t PlayoutHandOver::lastDemandMs() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastDemandMs;
}
