#pragma once

#include <cstdint>

/// Numbers one sender's packets.
///
/// Silent blocks are not sent, but the first of a run use up numbers, so that a receiver keeps the length of
/// a short pause. Belongs to the capture thread.
class FrameCounter {
public:
    void countSilentBlock()
    {
        if (m_silentRun < kLongestCountedRun) {
            ++m_silentRun;
            ++m_counter;
        }
    }

    void endSilentRun() { m_silentRun = 0; }

    /// The number of a packet that is about to be sent.
    uint64_t next() { return ++m_counter; }

private:
    static constexpr int kLongestCountedRun = 24; ///< Blocks.

    uint64_t m_counter = 0;
    int m_silentRun = 0;
};
