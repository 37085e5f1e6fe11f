#pragma once

#include "audio/devices/SoundFormat.h"
#include "audio/engine/base/UnheardSound.h"
#include "audio/engine/ownplayout/OutputLag.h"
#include "core/Worker.h"

#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>

/// Pulls one player's sound on a thread of its own and hands it to the player's output, so that what the
/// pull costs (decoding, and the host's resend requests and level slots, which may take long) holds up no
/// other voice. While the output takes what it is handed, this keeps it full; while it takes nothing, as
/// when the sound server is gone or stands still, this pulls the sound as it falls due and drops it, so that
/// the voice is live when the output plays again.
class PlayoutFeeder final : public Worker {
    Q_OBJECT

public:
    /// Fills its argument with sound in the playout format. Called on the feeder's thread. It may call the
    /// host, and so may still be under way after `detach`: it must hold all that it uses.
    using Pull = std::function<void(std::span<int16_t>)>;

    PlayoutFeeder(Pull pull, std::shared_ptr<PlayoutHandOver> handOver);

    /// No pull begins from now on. One in progress is not waited for. Any thread, and from inside a pull.
    void detach() { m_isDetached = true; }

private:
    void quit() override;
    void feed();
    int chunksAhead();
    /// Returns how many were pulled, each handed over or dropped.
    int pullChunks(int count, bool handOver);
    bool pullChunk();

    const Pull m_pull;
    const std::shared_ptr<PlayoutHandOver> m_handOver;
    std::atomic<bool> m_isDetached = false;

    QTimer m_feedTimer;
    UnheardSound m_unheard;
    OutputLag m_lag;
    bool m_wasHeard = false;
    std::optional<int64_t> m_returnedAtMs; ///< Until the output takes what it was handed then.
    PlayoutChunk m_chunk{};
};
