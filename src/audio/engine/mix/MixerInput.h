#pragma once

#include "audio/devices/SoundFormat.h"

/// A player as the mixer sees it. The calls come one at a time, and `remove_player` waits for them.
/// A signal emitted from one may delete the player: emit last, and with no lock held.
class MixerInput {
public:
    /// Fills `chunk` with the next 10 ms. False leaves this player out of the mix. Playout thread.
    virtual bool read_frame(PlayoutChunk& chunk) = 0;

    /// The host wants remote webcam audio held back this long. Other players have no use for it.
    virtual void set_delay_ms(int /*delayMs*/) {}

protected:
    ~MixerInput() = default;
};
