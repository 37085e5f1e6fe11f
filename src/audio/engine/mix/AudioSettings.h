#pragma once

/// The host's choices of how sound is captured and played.
struct AudioSettings {
    bool aecEnabled = true;      ///< Off: no playout thread, no mixing and no echo cancellation.
    int coreAudioEnabled = 0;    ///< The microphone: 0 waveIn, 2 the voice-capture DSP, else Core Audio.
    bool useCoreSpeaker = false; ///< Off: waveOut, with Core Audio as the fall-back.

    /// Asks the host, and logs its answers.
    static AudioSettings readConfig();
};
