#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

/// How much sound the output of a player that plays by itself holds: about as much as the mixer keeps in its
/// speaker, so that a voice is heard as soon by itself as through the mixer. Left to itself, Qt's output
/// takes two seconds on some systems.
constexpr int kOutputBufferMs = 140;

/// The sound that a player's own thread has pulled and its output has yet to write: a bounded queue of
/// samples, and the time at which the output last had room for more. The player's thread puts and the
/// output's takes; neither waits for more than a copy.
class PlayoutHandOver {
public:
    /// `capacity` in samples.
    PlayoutHandOver(size_t capacity, int64_t nowMs);

    /// Queues `samples`. What does not fit pushes out the oldest: a voice that nobody played in time is not
    /// kept for later.
    void put(std::span<const int16_t> samples);

    /// Takes the oldest samples, as many as are queued and fit, and notes that the output had room at
    /// `nowMs`.
    size_t take(std::span<int16_t> out, int64_t nowMs);

    void clear();

    /// Says how much of what it took the output still holds, after its takes at `nowMs`.
    void noteHeldByOutput(size_t samples, int64_t nowMs);
    /// Says that the output has gone, and with it what it held.
    void noteOutputLost();

    /// All that the output has played, or let go of, as of when it last said what it holds; with what was
    /// pushed out or cleared from here. An output that plays in time plays as fast as time passes.
    struct Played {
        size_t samples;
        int64_t atMs;
    };
    Played played() const;

    size_t size() const;
    /// What is queued here and what the output held after its last takes.
    size_t ahead() const;
    /// Until when what has been handed over plays, from the output's last takes on, should the output take
    /// nothing more: what it holds plays later, unless the output has gone.
    int64_t handedUntilMs() const;
    /// When `take` was last called, or else when this was made.
    int64_t lastDemandMs() const;

private:
    mutable std::mutex m_mutex;
    std::vector<int16_t> m_ring; ///< All guarded by `m_mutex`.
    size_t m_oldest = 0;         ///< Index into `m_ring`.
    size_t m_size = 0;           ///< Samples queued.
    size_t m_putCount = 0;       ///< Samples ever put.
    Played m_played;
    int64_t m_lastDemandMs;
    size_t m_heldByOutput = 0; ///< Samples, as of `m_heldSinceMs`.
    int64_t m_heldSinceMs;
    bool m_isOutputLost = false;
};
