#pragma once

#include "audio/devices/wave/MixerDevice.h"

/// What the search found on one mixer: the ids of a destination line and of the controls that act on it.
struct MixerLineState {
    std::optional<DWORD> line;
    std::optional<DWORD> volume;
    std::optional<DWORD> mute;
    std::optional<DWORD> onOff; ///< Serves as the microphone's boost.
};

/// The first speaker or headphone line that can be controlled.
MixerLineState findSpeakerLine(const MixerDevice& mixer);

/// The wave-in line. Its controls may be its own, its microphone's, or those of the source its MUX selects.
MixerLineState findMicrophoneLine(const MixerDevice& mixer);
