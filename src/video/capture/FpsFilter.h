#pragma once

#include <cstdint>
#include <vector>

/// Lowers a camera's frame rate by dropping pictures, spread evenly over each second.
class FpsFilter {
public:
    FpsFilter(int sourceFps, int targetFps);

    bool shouldDrop(int64_t frameIndex) const;

private:
    static std::vector<bool> buildPattern(int sourceFps, int targetFps);

    std::vector<bool> m_keep; ///< One second of the source. Empty when nothing is dropped.
};
