#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <string>

/// What a receive cache has seen since it was made. One thread counts, and any may read.
struct ReceiveStatistics {
    /// Stops at its largest value: a peer can make the counts grow by 65,535 a slice, and a count that
    /// went negative would tell the host nonsense.
    class Counter {
    public:
        Counter& operator+=(int64_t amount)
        {
            const int64_t sum = std::clamp<int64_t>(m_value.load(std::memory_order_relaxed) + amount, 0,
                                                    std::numeric_limits<int32_t>::max());
            m_value.store(static_cast<int32_t>(sum), std::memory_order_relaxed);
            return *this;
        }
        Counter& operator++() { return *this += 1; }
        operator int32_t() const { return m_value.load(std::memory_order_relaxed); }

    private:
        std::atomic<int32_t> m_value = 0; ///< Written by the counting thread alone.
    };

    /// Frames, counted as they leave the cache.
    struct {
        Counter total;
        Counter incomplete;    ///< Dropped: slices were missing.
        Counter noref;         ///< Dropped: the stream was waiting for a key frame.
        Counter discontinuous; ///< Dropped: the frame before it never came.
        Counter askRetrans;    ///< Had slices asked for again.
    } packet{};

    struct {
        Counter inCacheExpected;  ///< Announced by the frames that were begun.
        Counter inCacheReceived;  ///< Stored without having been asked for.
        Counter inCacheDiscarded; ///< Stored, and then dropped with their frame.
        Counter incomplete;       ///< Still missing when their frame left.
        Counter askRetrans;       ///< Asked for again.
        Counter tooLate;          ///< Came after their frame had left.
        Counter duplicate;        ///< Were there already.
        Counter aimed;            ///< Came after they had been asked for.
        Counter aimedDuplication; ///< Both `aimed` and `duplicate`.
        Counter error;            ///< Did not fit their frame, or announced one that is too large.
    } slice{};

    /// The counters as JSON. Each is whole, but together they need not be of one instant.
    std::string text() const;
};
