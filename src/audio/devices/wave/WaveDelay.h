#pragma once

#include <cstdint>
#include <optional>

// A wave device counts the frames that it has recorded or played, in as few as 16 bits or as many as 32.
// These two classes keep the engine's own count on the same scale, and turn the difference into a delay.
// A position that could not be read leaves the delay as it was.

/// How much recorded sound the owner has not been given yet. Belongs to the capture thread.
class RecordingDelay {
public:
    RecordingDelay(int chunkFrames, uint32_t startPosition);

    /// Counts one more chunk as delivered, and measures.
    int recordingDelayMs(std::optional<uint32_t> position);

private:
    void followNarrowCounter(uint32_t position);
    bool isAcrossWrap(uint32_t position) const;

    int m_chunkFrames;
    uint32_t m_readSamples;
    uint32_t m_lastPosition;
    int m_wrapCounter = 0; ///< Wrap corrections since the last ordinary measurement.
    int m_delayMs = 0;
};

/// How much written sound has not been played yet. Belongs to the playout thread.
class PlayoutDelayMeter {
public:
    void addWritten(uint32_t frames) { m_writtenSamples += frames; }
    int delayMs(std::optional<uint32_t> position);

private:
    void followWrap(uint32_t position);

    uint32_t m_writtenSamples = 0;
    uint32_t m_lastWritten = 0;
    uint32_t m_lastPosition = 0;
    int m_delayMs = 0;
};
