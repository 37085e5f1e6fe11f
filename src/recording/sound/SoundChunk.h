#pragma once

#include <cstdint>
#include <vector>

/// 10 ms of mono sound at a recording's rate.
struct SoundChunk {
    std::vector<int16_t> samples;
    int64_t timestampUs = 0; ///< When its first sample was captured.
};
