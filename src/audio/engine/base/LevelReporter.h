#pragma once

#include "audio/engine/base/LevelMeter.h"

#include <atomic>

/// A level meter that the host switches on and off while another thread feeds it.
class LevelReporter {
public:
    explicit LevelReporter(int blocksPerWindow)
        : m_meter(blocksPerWindow)
    {
    }

    /// Either way, the window in progress is forgotten. Any thread.
    void setEnabled(bool enabled)
    {
        m_windowIsStale = true;
        m_enabled = enabled;
    }

    /// Returns a level when there is one to report. The thread that produces the blocks.
    std::optional<float> add(std::span<const int16_t> block)
    {
        if (!m_enabled)
            return std::nullopt;
        if (m_windowIsStale.exchange(false))
            m_meter.reset();
        return m_meter.add(block);
    }

private:
    LevelMeter m_meter;
    std::atomic<bool> m_enabled = false;
    std::atomic<bool> m_windowIsStale = false;
};
