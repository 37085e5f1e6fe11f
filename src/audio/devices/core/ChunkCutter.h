#pragma once

#include <algorithm>
#include <span>
#include <vector>

/// Cuts a stream that comes in packets of any length into chunks of one length, without allocating.
template <typename Sample>
class ChunkCutter {
public:
    explicit ChunkCutter(size_t chunkSamples)
        : m_chunk(chunkSamples)
    {
    }

    /// The samples that wait for their chunk to fill.
    size_t pending() const { return m_filled; }

    /// Calls `onChunk` with every chunk that these samples complete.
    template <typename OnChunk>
    void add(std::span<const Sample> samples, const OnChunk& onChunk)
    {
        const auto copy = [samples](size_t offset, std::span<Sample> room) {
            std::ranges::copy(samples.subspan(offset, room.size()), room.begin());
        };
        cut(samples.size(), copy, onChunk);
    }

    template <typename OnChunk>
    void addSilence(size_t count, const OnChunk& onChunk)
    {
        const auto clear = [](size_t, std::span<Sample> room) { std::ranges::fill(room, Sample{}); };
        cut(count, clear, onChunk);
    }

private:
    template <typename Fill, typename OnChunk>
    void cut(size_t count, const Fill& fill, const OnChunk& onChunk)
    {
        for (size_t offset = 0; offset < count;) {
            const size_t taken = std::min(count - offset, m_chunk.size() - m_filled);
            fill(offset, std::span(m_chunk).subspan(m_filled, taken));
            offset += taken;
            m_filled = (m_filled + taken) % m_chunk.size();
            if (m_filled == 0)
                onChunk(std::span<const Sample>(m_chunk));
        }
    }

    std::vector<Sample> m_chunk;
    size_t m_filled = 0;
};
