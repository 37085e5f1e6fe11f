/*
 * Precomputes which pictures of one source second to keep, then repeats that pattern by frame
 * index.
 */
#include "video/capture/FpsFilter.h"

#include <utility>

FpsFilter::FpsFilter(int sourceFps, int targetFps)
{
    if (sourceFps > targetFps)
        m_keep = buildPattern(sourceFps, targetFps);
}

std::vector<bool> FpsFilter::buildPattern(int sourceFps, int targetFps)
{
    std::vector<bool> keep;
    int lastSlot = -1;
    for (int64_t frame = 0; frame < sourceFps; ++frame) {
        // A picture is kept when it opens a new slot: 25 to 15 gives slots 0, 0, 1, 1, 2, 3,
        // keeping pictures 0, 2, 4 and 5.
        const auto slot = static_cast<int>(frame * targetFps / sourceFps);
        keep.push_back(std::exchange(lastSlot, slot) != slot);
    }
    return keep;
}

bool FpsFilter::shouldDrop(int64_t frameIndex) const
{
    return !m_keep.empty() && !m_keep[frameIndex % m_keep.size()];
}
