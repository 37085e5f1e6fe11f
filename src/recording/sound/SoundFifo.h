#pragma once

#include "core/FFmpeg.h"
#include "core/LogThrottle.h"
#include "recording/sound/RecordFormat.h"
#include "recording/sound/SoundChunk.h"

#include <deque>

/// Cuts chunks of 10 ms into an encoder's frames, each stamped with the time of its first sample.
/// One thread at a time.
class SoundFifo {
public:
    /// False when FFmpeg can't convert to that format.
    bool open(RecordFormat format);

    void write(SoundChunk chunk);

    /// In samples.
    int size() const { return m_size; }

    /// Fills the frame, shortening it if too little is there, and sets its `pts` in microseconds; what can't
    /// be converted becomes silence. Something must be there.
    void read(AVFrame& frame);

private:
    int m_sampleRate = 0;
    ff::Resampler m_converter;
    std::deque<SoundChunk> m_chunks; ///< Oldest first.
    int m_readFromFront = 0;         ///< Samples.
    int m_size = 0;
    std::vector<int16_t> m_frameSamples;
    LogThrottle m_failures;
};
