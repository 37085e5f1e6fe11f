#pragma once

#include "audio/engine/ownplayout/PlayoutHandOver.h"

#include <cstdint>
#include <optional>

/// How far an output that takes what it is handed has fallen behind the time since it began playing. An
/// output plays nothing for a moment when its sound server is held up, or when it runs dry, yet it takes
/// sound again before it counts as gone. The voice's sound that fell due meanwhile stays queued, and makes
/// the voice later for as long as it plays: a stall of a busy machine at a time, over an hour. Only what
/// lasts is made up for, since an output may tell late of what it took. Belongs to the thread that feeds
/// the output.
class OutputLag {
public:
    /// The output began, or began again, to play what it is handed, and has played `played` so far.
    void began(PlayoutHandOver::Played played, int64_t nowMs);

    /// Chunks of the voice given up, which count as played.
    void noteDropped(int chunks) { m_droppedChunks += chunks; }

    /// Given what the output has played so far, the chunks of the voice to give up now so that its delay is
    /// what it was once the output had settled; they count as dropped.
    int chunksLate(PlayoutHandOver::Played played, int64_t nowMs);

private:
    /// Sound that fell due since the output began and that it did not play, in milliseconds.
    int64_t lagMs(PlayoutHandOver::Played played) const;

    PlayoutHandOver::Played m_from{};
    int64_t m_beganMs = 0;
    int64_t m_droppedChunks = 0;
    std::optional<int64_t> m_settledLagMs; ///< The least lag while the output settled.
    int64_t m_lookedFromMs = 0;            ///< Since when the least lag is sought.
    std::optional<int64_t> m_leastLagMs;
};
