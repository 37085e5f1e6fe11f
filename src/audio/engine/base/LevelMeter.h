#pragma once

#include <cstdint>
#include <optional>
#include <span>

/// Reports how loud a stream is, once for each window of blocks.
/// Belongs to the thread that produces the blocks.
class LevelMeter {
public:
    explicit LevelMeter(int blocksPerWindow);

    /// Returns the level, 0.0 to 1.0, when this block completes a window.
    std::optional<float> add(std::span<const int16_t> block);

    /// Begins a new window.
    void reset();

private:
    const int m_blocksPerWindow;
    int m_blocks = 0;
    uint64_t m_samples = 0;
    uint64_t m_sumOfSquares = 0;
};
