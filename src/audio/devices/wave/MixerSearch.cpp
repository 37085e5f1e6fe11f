/*
 * Finds, on one mixer, the destination line to control and the ids of its volume, mute and boost
 * controls. Both searches walk the list from liveDestinations in index order and fill one
 * MixerLineState. The speaker search stops at the first speaker or headphone line that has
 * controls. The microphone search takes a wave-in line and lets takeFromWaveIn decide, from the
 * controls on that line, whose ids to use. An id left empty means that no such control was taken.
 */
#include "audio/devices/wave/MixerSearch.h"

#include "audio/devices/wave/DeviceDump.h"
#include "audio/devices/wave/WaveApi.h"

namespace {

// A line needs the active flag and must lack the disconnected one, so a line that carries both is
// refused.
bool isUsable(const MIXERLINEW& line)
{
    return (line.fdwLine & MIXERLINE_LINEF_ACTIVE) && !(line.fdwLine & MIXERLINE_LINEF_DISCONNECTED);
}

bool isSpeaker(const MIXERLINEW& line)
{
    return line.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS ||
           line.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_HEADPHONES;
}

bool isMicrophone(const MIXERLINEW& line)
{
    return line.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
}

/// The destinations that are usable and have something connected.
std::vector<MIXERLINEW> liveDestinations(const MixerDevice& mixer)
{
    const auto caps = mixer.queryMixerCaps();
    // Without the capabilities the number of destinations is unknown. The empty list makes both
    // searches end with no line.
    if (!caps)
        return {};
    qInfo("[mixerID=%d] %s: ", mixer.number(), qUtf8Printable(wave::text(caps->szPname)));

    std::vector<MIXERLINEW> lines;
    for (DWORD index = 0; index < caps->cDestinations; ++index) {
        // A failed query drops just this destination. The others keep their order, which decides
        // the line that a search meets first.
        const auto line = mixer.queryDestinationLine(index);
        if (line && line->cConnections > 0 && isUsable(*line))
            lines.push_back(*line);
    }
    return lines;
}

// Sorts the controls by type into the state. When a line has two of one type, the later id
// replaces the earlier.
void takeSpeakerControls(MixerLineState& state, const std::vector<MIXERCONTROLW>& controls)
{
    for (const MIXERCONTROLW& control : controls) {
        const bool isVolume = control.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME;
        if (!isVolume && control.dwControlType != MIXERCONTROL_CONTROLTYPE_MUTE)
            continue;
        qWarning("found %s control (name: %s, ID: %u)", isVolume ? "volume" : "mute",
                 qUtf8Printable(wave::text(control.szName)), control.dwControlID);
        (isVolume ? state.volume : state.mute) = control.dwControlID;
    }
}

enum class ControlsOf { Source, Destination };

// Volume and mute have a field each, while the on/off, loudness and boolean types share onOff,
// where the last one listed wins: an on/off control with id 5 followed by a loudness control with
// id 9 leaves 9. The plain boolean type counts only among a destination's own controls and is
// ignored on a source line.
void takeMicrophoneControls(MixerLineState& state, const std::vector<MIXERCONTROLW>& controls,
                            ControlsOf owner)
{
    for (const MIXERCONTROLW& control : controls) {
        const DWORD type = control.dwControlType;
        if (type == MIXERCONTROL_CONTROLTYPE_VOLUME)
            state.volume = control.dwControlID;
        else if (type == MIXERCONTROL_CONTROLTYPE_MUTE)
            state.mute = control.dwControlID;
        else if (type == MIXERCONTROL_CONTROLTYPE_ONOFF || type == MIXERCONTROL_CONTROLTYPE_LOUDNESS ||
                 (type == MIXERCONTROL_CONTROLTYPE_BOOLEAN && owner == ControlsOf::Destination))
            state.onOff = control.dwControlID;
    }
}

// Merges the controls of each connected microphone into the state. With two microphones, an id
// from the second replaces that of the first, and a field that only the first can fill stays.
void takeFromMicrophoneSources(MixerLineState& state, const MixerDevice& mixer, const MIXERLINEW& destination)
{
    qInfo("this destination has no controls => must control source");
    for (DWORD index = 0; index < destination.cConnections; ++index) {
        // Sources are numbered from 0 within their destination, so it takes both numbers to
        // address one.
        const auto source = mixer.querySourceLine(destination.dwDestination, index);
        if (!source || !isMicrophone(*source))
            continue;
        qInfo("found microphone source ( name: %s, ID: %u)", qUtf8Printable(wave::text(source->szName)),
              source->dwLineID);
        takeMicrophoneControls(state, mixer.queryLineControls(*source), ControlsOf::Source);
    }
}

/// False when the selected source is of no use, so that another destination is worth a look.
bool takeFromSelectedSource(MixerLineState& state, const MixerDevice& mixer, const MIXERLINEW& destination,
                            const MIXERCONTROLW& mux)
{
    const auto selected = mixer.selectedMuxSource(mux);
    // An unknown selection still settles the matter: the line is kept without control ids, and no
    // other destination is tried.
    if (!selected) {
        qInfo("failed to detect which source to control");
        return true;
    }
    const auto source = mixer.querySourceLine(destination.dwDestination, *selected);
    // Nothing has been written to the state yet, so the next destination starts with empty control
    // fields.
    if (!source || source->cControls == 0 || !isUsable(*source))
        return false;

    // The type matters only for the log. The MUX selection decides, and the controls of another
    // kind of source are taken just like a microphone's.
    if (!isMicrophone(*source)) {
        dumpComponentType(source->dwComponentType);
        qInfo("the selected (to be controlled) source is not a microphone type");
    }
    takeMicrophoneControls(state, mixer.queryLineControls(*source), ControlsOf::Source);
    qInfo("MUX selection is %u [0,%u]", *selected, mux.cMultipleItems - 1);
    return true;
}

// Only writes to the log: the caller takes the destination's own controls whatever is reported
// here. Index 0 is enough because the caller has checked that there is a single connection.
void describeOnlySource(const MixerDevice& mixer, const MIXERLINEW& destination)
{
    const auto source = mixer.querySourceLine(destination.dwDestination, 0);
    if (!source)
        return;
    if (!isMicrophone(*source)) {
        dumpComponentType(source->dwComponentType);
        qInfo("the connected (to be controlled) source is not a microphone type");
    } else if (source->cControls > 0) {
        qInfo("microphone source controls will not be controlled");
    } else {
        qInfo("microphone source has no controls => use master controls instead");
    }
}

/// True when this destination settles the matter, with or without controls.
bool takeFromWaveIn(MixerLineState& state, const MixerDevice& mixer, const MIXERLINEW& destination)
{
    const auto controls = mixer.queryLineControls(destination);
    // A MUX counts only when it is the sole control. A single volume control goes on to the tests
    // below: with one connection its id is taken from the destination, with three connections no
    // id is taken, and either way the search ends.
    if (controls.size() == 1 && controls.front().dwControlType == MIXERCONTROL_CONTROLTYPE_MUX)
        return takeFromSelectedSource(state, mixer, destination, controls.front());

    if (controls.empty()) {
        takeFromMicrophoneSources(state, mixer, destination);
    } else if (destination.cConnections == 1) {
        describeOnlySource(mixer, destination);
        takeMicrophoneControls(state, controls, ControlsOf::Destination);
    } else {
        qInfo("failed to locate valid microphone controls for this mixer");
    }
    return true;
}

} // namespace

// Leaves at the first match, even when that line yields neither volume nor mute. A line id in the
// result therefore does not promise the other ids.
MixerLineState findSpeakerLine(const MixerDevice& mixer)
{
    MixerLineState state;
    for (const MIXERLINEW& line : liveDestinations(mixer)) {
        if (!isSpeaker(line) || line.cControls == 0)
            continue;
        qWarning("found valid speaker/headphone (name: %s, ID: %u)", qUtf8Printable(wave::text(line.szName)),
                 line.dwLineID);
        state.line = line.dwLineID;
        takeSpeakerControls(state, mixer.queryLineControls(line));
        return state;
    }
    qWarning("unable to find a valid speaker destination line");
    return state;
}

MixerLineState findMicrophoneLine(const MixerDevice& mixer)
{
    MixerLineState state;
    for (const MIXERLINEW& line : liveDestinations(mixer)) {
        if (line.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
            continue;
        qInfo("found valid Wave In destination (name: %s, ID: %u)", qUtf8Printable(wave::text(line.szName)),
              line.dwLineID);
        // Set before any control is looked for, so a wave-in line can be reported without control
        // ids.
        state.line = line.dwLineID;
        if (takeFromWaveIn(state, mixer, line))
            break;
    }
    if (!state.line)
        qInfo("unable to find a valid microphone destination line");
    return state;
}
