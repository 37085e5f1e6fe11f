#pragma once

#include "audio/devices/SoundFormat.h"
#include "audio/devices/core/CapturePacket.h"
#include "audio/devices/core/ChunkCutter.h"
#include "core/FFmpeg.h"

/// Turns packets in a speaker's mix format, which is always 32-bit float, into chunks of 44100 Hz mono.
/// Belongs to the capture loop.
class LoopbackConverter {
public:
    static constexpr SoundFormat kOutputFormat{44100, 1};

    /// Null, once logged, when that format can't be converted.
    static std::unique_ptr<LoopbackConverter> create(const WAVEFORMATEX& mixFormat);

    LoopbackConverter(ff::Resampler resampler, SoundFormat input);

    int64_t durationUs(const CapturePacket& packet) const
    {
        return int64_t{packet.frames} * 1'000'000 / m_input.sampleRate;
    }

    /// Calls `onChunk(chunk, backlogMs)` for every chunk that the packet completes. `backlogMs` is how much
    /// sound has been captured after the 10 ms that completed it.
    template <typename OnChunk>
    void add(const CapturePacket& packet, const OnChunk& onChunk)
    {
        int heldFrames = static_cast<int>(m_blocks.pending() / m_input.channels + packet.frames);
        const auto onBlock = [&](std::span<const float> block) {
            heldFrames -= m_input.chunkFrames();
            const int backlogMs = heldFrames * kChunkMs / m_input.chunkFrames();
            m_chunks.add(convert(block), [&](std::span<const int16_t> chunk) { onChunk(chunk, backlogMs); });
        };
        if (packet.isSilent())
            m_blocks.addSilence(size_t{packet.frames} * m_input.channels, onBlock);
        else
            m_blocks.add(packet.samples<float>(m_input.channels), onBlock);
    }

private:
    std::span<const int16_t> convert(std::span<const float> block);

    const ff::Resampler m_resampler;
    const SoundFormat m_input; ///< Its rate and channels.
    ChunkCutter<float> m_blocks;
    ChunkCutter<int16_t> m_chunks{kOutputFormat.chunkSamples()};
    /// With room to spare, so that the resampler never has to keep a block's sound back.
    std::array<int16_t, 2 * kOutputFormat.chunkSamples()> m_converted{};
};
