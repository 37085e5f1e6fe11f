#pragma once

#include "audio/devices/SoundFormat.h"
#include "support/Sound.h"

#include <numeric>

/// No whole number of periods fits in a chunk, so a lost or repeated chunk shows.
constexpr int kToneHz = 437;

/// No two neighbouring chunks alike.
inline Samples counting(size_t count, int16_t first = 1)
{
    Samples samples(count);
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

/// Fills each chunk with the next 10 ms of a tone of `kToneHz`.
class EndlessTone {
public:
    void operator()(PlayoutChunk& chunk)
    {
        std::copy_n(m_second.begin() + m_chunks++ % kChunksPerSecond * chunk.size(), chunk.size(),
                    chunk.begin());
    }

private:
    Samples m_second = tone(kToneHz, kPlayoutFormat.sampleRate, 1);
    size_t m_chunks = 0;
};
