#pragma once

#include "audio/engine/base/LevelReporter.h"
#include "audio/engine/base/SignalDoor.h"
#include "audio/engine/mix/MixerInput.h"
#include "audio/engine/receive/NetworkAudioReader.h"

#include <atomic>
#include <memory>
#include <optional>

/// One open of a remote player, as the thread that pulls its sound sees it.
///
/// A pull fills the sound first and then calls the host: for resends, and with the level. It shares this
/// object, so a close need not wait for the host's calls, which may wait for the very thread that closes: a
/// call that is on its way when the player closes, or goes, comes back to all that it uses, and what it
/// would tell the player afterwards is dropped.
///
/// One thread at a time pulls; the player's own thread opens, feeds and closes.
class NetworkVoice final : public MixerFollowUp {
public:
    static constexpr int kReadsPerLevel = 10;

    NetworkVoice(std::unique_ptr<NetworkAudioReader> reader, std::shared_ptr<SignalDoor> player,
                 bool tellsLevel);

    NetworkAudioReader& reader() { return *m_reader; }
    void setTellsLevel(bool tells) { m_level.setEnabled(tells); }

    /// Fills all of `out`, and calls nothing outside the engine.
    void fill(std::span<int16_t> out);
    /// What the last `fill` leaves for the host: the resend requests, then the level.
    void callHost() override;

    /// From now on the player hears nothing of this voice. Any thread.
    void close() { m_isClosed = true; }

private:
    const std::unique_ptr<NetworkAudioReader> m_reader;
    const std::shared_ptr<SignalDoor> m_player;
    std::atomic<bool> m_isClosed = false;
    LevelReporter m_level{kReadsPerLevel};
    std::optional<float> m_untoldLevel; ///< The pulling thread's own.
};
