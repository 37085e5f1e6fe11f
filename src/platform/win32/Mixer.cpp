/*
 * Answers the mixer calls by first reducing a number or handle to an owner, which is a direction
 * and an endpoint id. The sound system then supplies that endpoint's mixer, and a MixerLayout
 * built from its destinations serves the one call. The only state kept here is the table of open
 * mixers. It stores owners instead of numbers, which is how a handle stays with its endpoint when
 * the numbering changes.
 */
#include "platform/win32/Mixer.h"

#include "platform/win32/MixerLayout.h"
#include "platform/win32/Text.h"
#include "platform/win32/WaveDevice.h"

#include <algorithm>

namespace {

constexpr DWORD kObjectFlags = 0xF0000000;

/// Whose mixer it is.
struct Owner {
    SoundFlow flow;
    std::string endpointId;

    bool operator==(const Owner&) const = default;
};

using OpenMixers = HandleTable<Owner>;

/// In the order of the mixers' numbers.
std::vector<Owner> owners()
{
    std::vector<Owner> all;
    // This order sets the numbering: with two speakers and one microphone, the speakers are 0 and
    // 1 and the microphone is 2.
    for (const SoundFlow flow : {SoundFlow::Render, SoundFlow::Capture}) {
        for (const SoundEndpoint& endpoint : SoundSystem::instance().endpoints(flow))
            all.push_back({flow, endpoint.id});
    }
    return all;
}

std::optional<Owner> ownerAt(UINT_PTR number)
{
    const auto all = owners();
    return number < all.size() ? std::optional(all[number]) : std::nullopt;
}

std::optional<Owner> ownerOf(HMIXEROBJ object, DWORD flags)
{
    const auto number = reinterpret_cast<UINT_PTR>(object);
    // Used for wave numbers only; an open wave device knows its own direction.
    const SoundFlow flow = flags & MIXER_OBJECTF_WAVEIN ? SoundFlow::Capture : SoundFlow::Render;
    // The top four bits say what the object is; the lower ones belong to the particular call, such
    // as MIXER_GETLINEINFOF_SOURCE. So 0x80000001 is an open mixer asked about a source line.
    switch (flags & kObjectFlags) {
    case MIXER_OBJECTF_MIXER:
        return ownerAt(number);
    case MIXER_OBJECTF_HMIXER:
        if (const auto owner = OpenMixers::instance().find(object))
            return *owner;
        break;
    case MIXER_OBJECTF_WAVEIN:
    case MIXER_OBJECTF_WAVEOUT:
        if (const auto endpoint = WaveDevice::endpointAt(flow, number))
            return Owner{flow, endpoint->id};
        break;
    case MIXER_OBJECTF_HWAVEIN:
    case MIXER_OBJECTF_HWAVEOUT:
        if (const auto device = WaveDevice::Table::instance().find(object))
            return Owner{device->flow(), device->endpointId()};
        break;
    }
    return std::nullopt;
}

MMRESULT noSuchObject(DWORD flags)
{
    return flags & MIXER_OBJECTF_HANDLE ? MMSYSERR_INVALHANDLE : MMSYSERR_BADDEVICEID;
}

// Runs `operation` on the object's mixer. The layout is a temporary that dies once `operation` has
// returned, so pointers to its lines and controls must not be kept. An owner without a mixer gives
// MMSYSERR_NODRIVER.
template <typename Operation>
MMRESULT withMixer(HMIXEROBJ object, DWORD flags, const Operation& operation)
{
    const auto owner = ownerOf(object, flags);
    if (!owner)
        return noSuchObject(flags);
    const auto mixer = SoundSystem::instance().mixer(owner->flow, owner->endpointId);
    return mixer ? operation(*mixer, MixerLayout(mixer->destinations())) : MMSYSERR_NODRIVER;
}

/// Runs `operation` with the control that `details` names and the caller's values.
template <typename Operation>
MMRESULT withControl(HMIXEROBJ object, const MIXERCONTROLDETAILS& details, DWORD flags,
                     const Operation& operation)
{
    return withMixer(object, flags, [&](SoundMixer& mixer, const MixerLayout& layout) {
        const SoundControl* control = layout.findControl(details.dwControlID);
        if (!control)
            return MIXERR_INVALCONTROL;
        // The caller's counts must match the control, because the span below takes its length from
        // the control: one value when it has no items, three when it has three. Otherwise an
        // access could run past the caller's array.
        if (details.cChannels != 1 || details.cMultipleItems != control->items ||
            details.cbDetails != sizeof(DWORD))
            return MMSYSERR_INVALPARAM;
        const std::span values(static_cast<DWORD*>(details.paDetails), std::max(control->items, 1U));
        return operation(mixer, *control, values);
    });
}

} // namespace

UINT mixerGetNumDevs()
{
    return waveOutGetNumDevs() + waveInGetNumDevs();
}

MMRESULT mixerGetDevCapsW(UINT_PTR number, MIXERCAPSW* caps, UINT)
{
    const auto owner = ownerAt(number);
    if (!owner)
        return MMSYSERR_BADDEVICEID;
    // Both are looked up anew, as the device may have gone since the list was made. `caps` is not
    // touched until both are there.
    const auto endpoint = SoundSystem::instance().findEndpoint(owner->flow, owner->endpointId);
    const auto mixer = SoundSystem::instance().mixer(owner->flow, owner->endpointId);
    if (!endpoint || !mixer)
        return MMSYSERR_NODRIVER;

    *caps = {};
    copyTruncated(fromUtf8(endpoint->name), caps->szPname);
    caps->cDestinations = mixer->destinations().size();
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetID(HMIXEROBJ object, UINT* number, DWORD flags)
{
    const auto owner = ownerOf(object, flags);
    if (!owner)
        return noSuchObject(flags);
    // Owners match by direction and id. After two speakers, the second microphone is found at 3;
    // an endpoint no longer listed gives MMSYSERR_NODRIVER.
    const auto all = owners();
    const auto found = std::ranges::find(all, *owner);
    if (found == all.end())
        return MMSYSERR_NODRIVER;
    *number = found - all.begin();
    return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(HMIXER* mixer, UINT number, DWORD_PTR, DWORD_PTR, DWORD flags)
{
    // Only a plain number is taken, with no other flag set. Each successful call adds a handle of
    // its own, to be closed separately.
    if (flags != MIXER_OBJECTF_MIXER)
        return MMSYSERR_INVALFLAG;
    const auto owner = ownerAt(number);
    if (!owner)
        return MMSYSERR_BADDEVICEID;
    *mixer = static_cast<HMIXER>(OpenMixers::instance().add(std::make_shared<Owner>(*owner)));
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer)
{
    return OpenMixers::instance().remove(mixer) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetLineInfoW(HMIXEROBJ object, MIXERLINEW* line, DWORD flags)
{
    return withMixer(object, flags, [&](SoundMixer&, const MixerLayout& layout) {
        return layout.describeLine(*line, flags & MIXER_GETLINEINFOF_SOURCE);
    });
}

MMRESULT mixerGetLineControlsW(HMIXEROBJ object, MIXERLINECONTROLSW* request, DWORD flags)
{
    return withMixer(object, flags, [&](SoundMixer&, const MixerLayout& layout) {
        // By id, only the control id is read and one record is filled; otherwise `cControls` must
        // equal the line's count.
        if (flags & MIXER_GETLINECONTROLSF_ONEBYID)
            return layout.describeControl(request->dwControlID, *request->pamxctrl);
        return layout.describeControls(request->dwLineID, {request->pamxctrl, request->cControls});
    });
}

MMRESULT mixerGetControlDetailsW(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags)
{
    const auto read = [](SoundMixer& mixer, const SoundControl& control, std::span<DWORD> values) {
        const auto current = mixer.read(control.id);
        // Checked before copying, so a mismatched count writes nothing to the caller.
        if (!current || current->size() != values.size())
            return MMSYSERR_ERROR;
        std::ranges::copy(*current, values.begin());
        return MMSYSERR_NOERROR;
    };
    return withControl(object, *details, flags, read);
}

MMRESULT mixerSetControlDetails(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags)
{
    const auto write = [](SoundMixer& mixer, const SoundControl& control, std::span<DWORD> values) {
        if (control.items > 0)
            return MMSYSERR_NOTSUPPORTED;
        if (values.front() < control.min || values.front() > control.max)
            return MIXERR_INVALVALUE;
        return mixer.write(control.id, values.front()) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
    };
    return withControl(object, *details, flags, write);
}
