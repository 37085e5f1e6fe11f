/*
 * Translates the sound system's tree of lines and controls into the mixer API's records. Callers
 * learn a line's id and its number of controls from `describeLine`, then hand both to
 * `describeControls`. Lines are found by the indexes packed into their id, controls by searching
 * the tree for theirs. The queries leave the tree as it was.
 */
#include "platform/win32/MixerLayout.h"

#include "platform/win32/Text.h"

#include <algorithm>
#include <array>

namespace {

// A line's id holds the index of its destination in the lower half and that of its source in the upper.
constexpr int kSourceShift = 16;
// In the upper half this marks the destination itself: destination 1 is 0xFFFF0001, while its
// source 2 is 0x00020001. It also serves as the mask for the lower half.
constexpr DWORD kNoSource = 0xFFFF;

/// By `SoundLine::Kind`.
constexpr std::array kComponentTypes{
    MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,   MIXERLINE_COMPONENTTYPE_DST_HEADPHONES,
    MIXERLINE_COMPONENTTYPE_DST_WAVEIN,     MIXERLINE_COMPONENTTYPE_SRC_LINE,
    MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
};

/// By `SoundControl::Kind`.
constexpr std::array kControlTypes{
    MIXERCONTROL_CONTROLTYPE_VOLUME,   MIXERCONTROL_CONTROLTYPE_MUTE,    MIXERCONTROL_CONTROLTYPE_ONOFF,
    MIXERCONTROL_CONTROLTYPE_LOUDNESS, MIXERCONTROL_CONTROLTYPE_BOOLEAN, MIXERCONTROL_CONTROLTYPE_MUX,
};

MIXERCONTROLW recordOf(const SoundControl& control)
{
    MIXERCONTROLW record = {};
    record.dwControlID = control.id;
    // Both type tables are indexed by kind, so a new kind needs its entry at the same position.
    record.dwControlType = kControlTypes[control.kind];
    record.cMultipleItems = control.items;
    copyTruncated(fromUtf8(control.name), record.szName);
    record.Bounds = {control.min, control.max};
    record.Metrics.cSteps = control.max - control.min;
    return record;
}

// Searches depth first, a line's own controls before its sources; the first match wins. The result
// points into `lines` and lasts only as long as they do.
const SoundControl* findIn(const std::vector<SoundLine>& lines, DWORD controlId)
{
    for (const SoundLine& line : lines) {
        const auto own = std::ranges::find(line.controls, controlId, &SoundControl::id);
        if (own != line.controls.end())
            return &*own;
        if (const SoundControl* control = findIn(line.sources, controlId))
            return control;
    }
    return nullptr;
}

} // namespace

MixerLayout::MixerLayout(std::vector<SoundLine> destinations)
    : m_destinations(std::move(destinations))
{
}

MMRESULT MixerLayout::describeLine(MIXERLINEW& record, bool isSource) const
{
    // `dwSource` is read only for a source; for a destination it may hold anything.
    const DWORD id = (isSource ? record.dwSource : kNoSource) << kSourceShift | record.dwDestination;
    const SoundLine* line = findLine(id);
    if (!line)
        return MIXERR_INVALLINE;

    record.dwLineID = id;
    record.fdwLine = (line->isActive ? MIXERLINE_LINEF_ACTIVE : 0) |
                     (line->isDisconnected ? MIXERLINE_LINEF_DISCONNECTED : 0);
    record.dwComponentType = kComponentTypes[line->kind];
    // Agrees with `withControl`, which accepts one channel only.
    record.cChannels = 1;
    record.cConnections = line->sources.size();
    record.cControls = line->controls.size();
    copyTruncated(fromUtf8(line->name), record.szName);
    return MMSYSERR_NOERROR;
}

MMRESULT MixerLayout::describeControls(DWORD lineId, std::span<MIXERCONTROLW> records) const
{
    const SoundLine* line = findLine(lineId);
    if (!line)
        return MIXERR_INVALLINE;
    // `transform` writes one record for each control, so a shorter span would be overrun.
    if (records.size() != line->controls.size())
        return MMSYSERR_INVALPARAM;
    std::ranges::transform(line->controls, records.begin(), recordOf);
    return MMSYSERR_NOERROR;
}

MMRESULT MixerLayout::describeControl(DWORD controlId, MIXERCONTROLW& record) const
{
    const SoundControl* control = findControl(controlId);
    if (!control)
        return MIXERR_INVALCONTROL;
    record = recordOf(*control);
    return MMSYSERR_NOERROR;
}

const SoundControl* MixerLayout::findControl(DWORD controlId) const
{
    return findIn(m_destinations, controlId);
}

// Takes the id apart again: 0x00020001 is the third source of the second destination, and the
// result is null if that has only two sources.
const SoundLine* MixerLayout::findLine(DWORD lineId) const
{
    const DWORD destination = lineId & kNoSource;
    const DWORD source = lineId >> kSourceShift;
    if (destination >= m_destinations.size())
        return nullptr;
    const SoundLine& line = m_destinations[destination];
    if (source == kNoSource)
        return &line;
    return source < line.sources.size() ? &line.sources[source] : nullptr;
}
