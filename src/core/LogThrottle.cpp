#include "LogThrottle.h"

#include "Clock.h"

std::optional<uint64_t> LogThrottle::count()
{
    return count(Clock::nowMs());
}

std::optional<uint64_t> LogThrottle::count(int64_t nowMs)
{
    m_pending.fetch_add(1, std::memory_order_relaxed);
    int64_t last = m_lastLineMs.load(std::memory_order_relaxed);
    if (last >= 0 && nowMs - last < kIntervalMs)
        return std::nullopt;
    // Of the threads that find a line due at once, only the one that moves the time logs it.
    if (!m_lastLineMs.compare_exchange_strong(last, nowMs, std::memory_order_relaxed))
        return std::nullopt;
    return m_pending.exchange(0, std::memory_order_relaxed);
}

QDebug operator<<(QDebug debug, LogThrottle::Times times)
{
    // What came before ends in the blank that QDebug puts after each value, and it drops the line's last.
    if (times.count != 1) {
        const QDebugStateSaver saver(debug);
        debug.nospace() << "(the last of " << times.count << " like it)";
    }
    return debug;
}
