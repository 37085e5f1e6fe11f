#pragma once

#include "audio/devices/AudioDeviceGeneric.h"
#include "recording/sound/ChunkResampler.h"

#include <chrono>
#include <functional>
#include <memory>

/// The sound under a recording's microphone: the engine's own playout or the system's sound, whichever the
/// host chose last. The system's sound goes when its server does, and is opened again until the server is
/// back: at first after a quarter of a second, then less and less often, down to every 2 s. Belongs to the
/// thread that made it.
class SoundCapture {
public:
    SoundCapture();
    ~SoundCapture();

    /// The device that captures the recording's first sound, to be connected to before `start`.
    AudioDeviceGeneric& device() { return *m_device; }

    bool start(int recordRate);

    /// The oldest chunk, if one is waiting. The time that the system's sound was gone is silence.
    std::optional<SoundChunk> read();

private:
    bool open(AudioDeviceGeneric& device, int recordRate);
    void openAgain();
    std::optional<SoundChunk> readCaptured();
    /// `chunk`, or silence before it when it comes after a gap.
    SoundChunk inTurn(SoundChunk chunk);

    const std::function<std::unique_ptr<AudioDeviceGeneric>()> m_makeDevice; ///< Empty for the own playout.
    std::unique_ptr<AudioDeviceGeneric> m_device;
    std::optional<ChunkResampler> m_resampler;
    std::vector<int16_t> m_captured;
    int m_recordRate = 0;
    bool m_isLost = false;
    std::chrono::steady_clock::time_point m_nextAttempt;
    std::chrono::steady_clock::duration m_reopenWait{};
    bool m_followsAGap = false;           ///< From a new start to its first chunk.
    std::optional<SoundChunk> m_afterGap; ///< The first chunk of a new start, while silence goes before it.
    int64_t m_nextTimestampUs = 0;        ///< On the recording's time line.
    int64_t m_offsetUs = 0;               ///< From the present device's stamps to the recording's time line.
};
