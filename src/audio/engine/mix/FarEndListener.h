#pragma once

#include <cstdint>
#include <span>

/// An echo canceller as the playout loop sees it.
class FarEndListener {
public:
    /// Sound in the voice format that was just written to the speaker and will be heard in `renderDelayMs`.
    /// Called on the playout thread. Returns 0 or -1.
    virtual int add_far_end_audio(std::span<const int16_t> samples, int renderDelayMs) = 0;

protected:
    ~FarEndListener() = default;
};
