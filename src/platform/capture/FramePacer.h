#pragma once

#include <chrono>
#include <optional>

/// Says when the next picture is due, on a fixed grid that starts with the first. Turns that were missed are
/// left out: catching up would only repeat one picture.
class FramePacer {
public:
    explicit FramePacer(double fps)
        : m_period(std::chrono::duration_cast<Time::duration>(std::chrono::duration<double>(1 / fps)))
    {
    }

    /// True once for each turn.
    bool takeTurn()
    {
        const Time::time_point now = Time::now();
        const Time::time_point due = m_due.value_or(now);
        if (now < due)
            return false;
        m_due = due + ((now - due) / m_period + 1) * m_period;
        return true;
    }

    std::chrono::milliseconds untilNextTurn() const
    {
        const Time::time_point now = Time::now();
        return std::chrono::ceil<std::chrono::milliseconds>(std::max(m_due.value_or(now), now) - now);
    }

private:
    using Time = std::chrono::steady_clock;

    const Time::duration m_period;
    std::optional<Time::time_point> m_due;
};
