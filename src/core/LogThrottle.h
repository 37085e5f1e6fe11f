#pragma once

#include <QDebug>

#include <atomic>
#include <cstdint>
#include <optional>

/// Keeps a warning that a peer can cause at will from flooding the log: the first occurrence is logged,
/// then at most one line a second, which says how many occurrences it stands for. Those are lines like it,
/// made from one format with values of their own; the line shows the last one's. Safe on any thread.
///
///     if (const auto count = m_staleSlices.count())
///         qWarning().noquote() << "[LiveMonitorCache] stale slice" << LogThrottle::times(*count);
class LogThrottle {
public:
    static constexpr int64_t kIntervalMs = 1000;

    /// Counts one occurrence. Returns the number of occurrences that a line logged now stands for, or
    /// nothing while the last line is younger than the interval.
    std::optional<uint64_t> count();

    /// The same, with the time in milliseconds given rather than read from the clock.
    std::optional<uint64_t> count(int64_t nowMs);

    /// The tail of a throttled line, streamed last into a QDebug: nothing for a single occurrence, else
    /// "(the last of N like it)". The line ends without a blank either way.
    struct Times {
        uint64_t count;
    };
    static Times times(uint64_t count) { return {count}; }

private:
    /// Occurrences since the last line, this one included.
    std::atomic<uint64_t> m_pending = 0;
    /// When the last line was logged, in milliseconds of the performance counter; none yet while negative.
    std::atomic<int64_t> m_lastLineMs = -1;
};

QDebug operator<<(QDebug debug, LogThrottle::Times times);
