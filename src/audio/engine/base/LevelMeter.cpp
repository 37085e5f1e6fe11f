/*
 * Sums squared samples over a window of blocks and maps their mean to a level on a logarithmic
 * scale. Samples are counted apart from blocks, so block lengths may vary.
 */
#include "audio/engine/base/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFullScaleSquare = 32768.0 * 32768.0;
constexpr double kRange = 91; ///< How far below full scale the level reaches 0, in 20 log10 of the power.

float levelOf(uint64_t meanSquare)
{
    if (meanSquare == 0)
        return 0;
    // Full scale gives 1. A tenth of that power gives 20 * -1 / 91 + 1, about 0.78.
    const double level = 20 * std::log10(meanSquare / kFullScaleSquare) / kRange + 1;
    return static_cast<float>(std::clamp(level, 0.0, 1.0));
}

} // namespace

LevelMeter::LevelMeter(int blocksPerWindow)
    : m_blocksPerWindow(blocksPerWindow)
{
}

std::optional<float> LevelMeter::add(std::span<const int16_t> block)
{
    for (const int sample : block)
        m_sumOfSquares += sample * sample;
    m_samples += block.size();
    if (++m_blocks < m_blocksPerWindow)
        return std::nullopt;

    // A window of empty blocks has no samples to divide by and reports 0.
    const float level = levelOf(m_samples ? m_sumOfSquares / m_samples : 0);
    reset();
    return level;
}

void LevelMeter::reset()
{
    m_blocks = 0;
    m_samples = 0;
    m_sumOfSquares = 0;
}
