#pragma once

#include "platform/win32/dsp/ChunkReader.h"

/// Gives a chunk of a speaker's sound for each chunk of a microphone's. An echo canceller needs the two to
/// stay in step to the sample, while time stamps waver. So the stamps only set the step, and set it anew when
/// they have disagreed with it for a while, as they will between two devices' clocks. Belongs to one thread.
class SpeakerReference {
public:
    explicit SpeakerReference(std::unique_ptr<CaptureStream> loopback);

    bool isLost() const { return m_reader.isLost(); }

    /// Whether the chunk that is heard at `timeUs` is there, or is not worth waiting for.
    bool isReady(int64_t timeUs);
    /// Silence when it is not there.
    EchoRemover::Chunk take(int64_t timeUs);

private:
    /// When the next chunk leaves the speaker, which for a wireless one is long after it was mixed.
    std::optional<int64_t> nextHeardUs();
    void watchDrift(int64_t errorUs);

    ChunkReader m_reader;
    bool m_isInStep = false;
    /// It has failed to deliver, and the microphone does not wait for it again until it does.
    bool m_isStalled = false;
    int m_chunksOutOfStep = 0;
};
