/*
 * Converts a source's chunks, whose format is fixed at construction, to mono at the recording's
 * rate and keeps their time stamps, so a source that changes its format needs a new object.
 */
#pragma once

#include "audio/devices/SoundFormat.h"
#include "audio/engine/base/ZavResampler.h"
#include "recording/sound/SoundChunk.h"

#include <optional>

/// Brings one source's chunks to a recording's rate, in mono. One thread at a time.
class ChunkResampler {
public:
    ChunkResampler(SoundFormat source, int recordRate)
        : m_source(source)
        , m_recorded{recordRate, 1}
        , m_resampler(source.sampleRate, recordRate, source.channels, 1)
    {
    }

    SoundFormat sourceFormat() const { return m_source; }

    std::optional<SoundChunk> resample(std::span<const int16_t> samples, int64_t timestampUs)
    {
        // The size comes from the recorded format, not from the number of samples passed in.
        SoundChunk chunk{std::vector<int16_t>(m_recorded.chunkSamples()), timestampUs};
        if (!m_resampler.resample(samples, chunk.samples))
            return std::nullopt;
        return chunk;
    }

private:
    const SoundFormat m_source;
    const SoundFormat m_recorded;
    ZavResampler m_resampler;
};
