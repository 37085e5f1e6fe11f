#pragma once

#include "platform/sound/SoundMixer.h"
#include "platform/win32/Mixer.h"

#include <span>

/// A mixer's lines and controls, put into the records of the mixer API.
class MixerLayout {
public:
    explicit MixerLayout(std::vector<SoundLine> destinations);

    /// Completes `record`, which names a destination and, for a source, that source.
    MMRESULT describeLine(MIXERLINEW& record, bool isSource) const;
    /// `records` must have room for exactly the line's controls.
    MMRESULT describeControls(DWORD lineId, std::span<MIXERCONTROLW> records) const;
    MMRESULT describeControl(DWORD controlId, MIXERCONTROLW& record) const;

    const SoundControl* findControl(DWORD controlId) const;

private:
    const SoundLine* findLine(DWORD lineId) const;

    std::vector<SoundLine> m_destinations;
};
