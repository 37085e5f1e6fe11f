#pragma once

#include "audio/devices/AudioDeviceGeneric.h"
#include "recording/sound/ChunkResampler.h"

#include <memory>

/// The sound under a recording's microphone: the engine's own playout or the system's sound, whichever the
/// host chose last. Belongs to the thread that made it.
class SoundCapture {
public:
    SoundCapture();
    ~SoundCapture();

    AudioDeviceGeneric& device() { return *m_device; }

    bool start(int recordRate);

    /// The oldest chunk, if one is waiting.
    std::optional<SoundChunk> read();

private:
    const std::unique_ptr<AudioDeviceGeneric> m_device;
    std::optional<ChunkResampler> m_resampler;
    std::vector<int16_t> m_captured;
};
