#pragma once

#include "audio/devices/SoundFormat.h"

/// A recorder as the microphone's send chain sees it.
class MicListener {
public:
    /// 10 ms of cleaned microphone sound. `reset` marks the first chunk after the microphone was opened.
    /// Called on a capture thread, one call at a time.
    virtual void push_mic_data(SoundFormat format, std::span<const int16_t> chunk, int64_t timestampUs,
                               bool reset) = 0;

protected:
    ~MicListener() = default;
};
