#pragma once

#include "audio/devices/SoundFormat.h"

#include <memory>

/// What a player leaves to be done after its read, once the mixer reads no player: calls into the host,
/// which may take long, wait for the host's own thread and close or delete the player. So it must not reach
/// the player itself. Playout thread.
class MixerFollowUp {
public:
    virtual void callHost() = 0;

protected:
    ~MixerFollowUp() = default;
};

/// A player as the mixer sees it. The calls come one at a time, and `remove_player` waits for them.
/// A signal emitted from one may delete the player: emit last, and with no lock held.
class MixerInput {
public:
    /// Fills `chunk` with the next 10 ms. False leaves this player out of the mix. Playout thread.
    virtual bool read_frame(PlayoutChunk& chunk) = 0;

    /// Right before `read_frame`: what the mixer is to call after it, once it reads no player, if anything.
    virtual std::shared_ptr<MixerFollowUp> takeFollowUp() { return nullptr; }

    /// The host wants remote webcam audio held back this long. Other players have no use for it.
    virtual void set_delay_ms(int /*delayMs*/) {}

protected:
    ~MixerInput() = default;
};
