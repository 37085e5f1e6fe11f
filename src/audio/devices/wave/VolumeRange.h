#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

/// The scale of a mixer's volume control.
struct VolumeRange {
    uint32_t min = 0;
    uint32_t max = 0;
    uint16_t steps = 0;

    /// The level for a volume of 0.0 to 1.0. Any other volume gives one that `contains` refuses.
    int64_t levelFor(float volume) const
    {
        const float level = static_cast<float>(max - min) * volume + static_cast<float>(min);
        return std::abs(level) <= static_cast<float>(UINT32_MAX) ? static_cast<int64_t>(level) : -1;
    }

    bool contains(int64_t level) const { return level >= min && level <= max; }

    /// Nothing when the range is empty.
    std::optional<float> volumeAt(uint32_t level) const
    {
        if (max == 0 || max == min)
            return std::nullopt;
        return static_cast<float>(static_cast<double>(level - min) / (max - min));
    }
};
