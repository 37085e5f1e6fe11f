#pragma once

#include "audio/devices/SoundFormat.h"

/// A player as the mixer sees it. Called under the mixer's lock.
class MixerInput {
public:
    /// Fills `chunk` with the next 10 ms. False leaves this player out of the mix. Playout thread.
    virtual bool read_frame(PlayoutChunk& chunk) = 0;

    /// The host wants remote webcam audio held back this long. Other players have no use for it.
    virtual void set_delay_ms(int /*delayMs*/) {}

protected:
    ~MixerInput() = default;
};
