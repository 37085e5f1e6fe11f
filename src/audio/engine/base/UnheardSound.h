#pragma once

#include <cstdint>
#include <limits>
#include <optional>

/// Paces the sound of an output that takes nothing, as one whose sound server has gone or stands still. The
/// players' sound is consumed as it falls due, so that the voice is live when the output plays again, and no
/// faster, or a player would hold back less than its delay. Belongs to the thread that feeds the output.
class UnheardSound {
public:
    /// How long an output may take nothing before its sound is given up: several of its turns.
    static constexpr int64_t kGraceMs = 200;

    /// How long an output that began again may take to start playing what it was first handed.
    static constexpr int64_t kStartingMs = 1000;

    static bool isHeard(int64_t nowMs, int64_t lastTakenMs) { return nowMs - lastTakenMs <= kGraceMs; }

    /// What the output has been handed plays until then.
    void handedUntil(int64_t untilMs) { m_dueFromMs = untilMs; }

    /// The chunks that have fallen due since the last call, after what the output was handed and from
    /// `fromMs` on.
    int chunksDue(int64_t nowMs, int64_t fromMs = std::numeric_limits<int64_t>::min());

    /// The output has been opened anew, or takes sound again after it took nothing, and has just been handed
    /// `handed` chunks to play from `nowMs` on.
    void beganAgain(int64_t nowMs, int handed) { m_start = Start{nowMs, handed}; }

    /// Given how many chunks the output has just been handed, those that it has fallen behind since it began
    /// again. An output takes a while to start playing what it is first handed, and the sound that falls due
    /// meanwhile would be heard late for as long as the conversation lasts.
    int chunksBehind(int handed, int64_t nowMs);

private:
    /// Since the output began again.
    struct Start {
        int64_t atMs;
        int64_t handed; ///< Chunks, those dropped to keep pace included.
    };

    int64_t m_dueFromMs = 0;
    std::optional<Start> m_start;
};
