#pragma once

#include "support/Process.h"

// Each measures and prints its rows of the table. They need the sandbox's display and sound server.

void benchSending();
void benchReceiving();
void benchHostileStreams();
void benchLatency();
void benchAudio();
void benchRecording();

/// Fills the display with a moving picture, from another process, for as long as it exists.
class MovingScreen {
public:
    MovingScreen();

private:
    Process m_player;
};
