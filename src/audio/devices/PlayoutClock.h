#pragma once

#include <atomic>
#include <cstdint>

/// How much sound a recording has been given, against how much time has passed. A sound card runs a little
/// fast or slow; the microphone's time stamps and the recorded video follow this clock to stay in step.
///
/// Kept by whichever device captures for the recording. Any thread; a reader may see the two values of
/// different updates.
class PlayoutClock {
public:
    struct Reading {
        uint64_t frames = 0;    ///< Chunks of 10 ms delivered.
        uint64_t elapsedMs = 0; ///< Since the first of them.
    };

    /// The engine's one clock.
    static PlayoutClock& instance()
    {
        static constinit PlayoutClock clock;
        return clock;
    }

    Reading getPlayoutClock() const { return {m_frames, m_elapsedMs}; }

    void setPlayoutClock(uint64_t frames, uint64_t elapsedMs)
    {
        m_frames = frames;
        m_elapsedMs = elapsedMs;
    }

private:
    std::atomic<uint64_t> m_frames = 0;
    std::atomic<uint64_t> m_elapsedMs = 0;
};
