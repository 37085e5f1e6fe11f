#pragma once

#include "audio/devices/AudioSelfCapture.h"

#include <mutex>

/// Hands what is played to the captures of the engine's own playout, with time stamps, and keeps the
/// playout clock for the newest of them. `begin` and `push` belong to the playout thread.
class PlayoutTap {
public:
    void add(AudioSelfCapture* capture);
    /// Waits for a push in progress.
    void remove(AudioSelfCapture* capture);

    /// Whether a capture is waiting for `begin`.
    bool hasNewCapture() const;
    /// Gives new captures their first time stamp: the next chunk is heard after `queuedChunks` others.
    void begin(int64_t nowMs, int queuedChunks);
    void push(const PlayoutChunk& chunk, int64_t nowMs);

private:
    struct Tap {
        AudioSelfCapture* capture = nullptr;
        bool begun = false;
        int64_t startMs = 0;
        int64_t firstTimestampUs = 0;
        int64_t frames = 0; ///< Chunks pushed.
    };

    mutable std::mutex m_mutex;
    std::vector<Tap> m_taps; ///< Oldest first. Guarded by `m_mutex`.
};
