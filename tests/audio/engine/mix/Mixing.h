#pragma once

#include "audio/engine/mix/ZavAudioMixer.h"
#include "support/Sound.h"

/// Mixes as the playout thread would, but at the test's own pace.
inline Samples mixChunks(int count)
{
    Samples sound;
    for (MixFrame frame; count > 0; --count) {
        ZavAudioMixer::instance()->mix(frame);
        sound.insert(sound.end(), frame.playout.begin(), frame.playout.end());
    }
    return sound;
}

/// How long the audible part of a sound in the playout format lasts.
inline double audibleMs(std::span<const int16_t> sound)
{
    return 1000.0 * static_cast<double>(trimSilence(sound).size()) / kPlayoutFormat.sampleRate;
}
