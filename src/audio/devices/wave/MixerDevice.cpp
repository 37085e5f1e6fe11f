#include "audio/devices/wave/MixerDevice.h"

#include <QDebug>

#include <span>

namespace {

bool succeeded(MMRESULT result, const char* call)
{
    if (result != MMSYSERR_NOERROR)
        qInfo("%s (err=%d)", call, result);
    return result == MMSYSERR_NOERROR;
}

/// Addresses all channels of a control as one.
MIXERCONTROLDETAILS detailsOf(DWORD controlId, DWORD items, DWORD* values)
{
    MIXERCONTROLDETAILS details = {};
    details.cbStruct = sizeof details;
    details.dwControlID = controlId;
    details.cChannels = 1;
    details.cMultipleItems = items;
    details.cbDetails = sizeof *values;
    details.paDetails = values;
    return details;
}

MIXERLINECONTROLSW requestFor(std::span<MIXERCONTROLW> controls)
{
    MIXERLINECONTROLSW request = {};
    request.cbStruct = sizeof request;
    request.cControls = controls.size();
    request.cbmxctrl = sizeof(MIXERCONTROLW);
    request.pamxctrl = controls.data();
    return request;
}

} // namespace

MixerDevice::MixerDevice(UINT number)
    : m_object(reinterpret_cast<HMIXEROBJ>(static_cast<DWORD_PTR>(number)))
    , m_objectKind(MIXER_OBJECTF_MIXER)
    , m_number(number)
{
}

MixerDevice::MixerDevice(HMIXER handle, UINT numberAtOpen)
    : m_object(reinterpret_cast<HMIXEROBJ>(handle))
    , m_objectKind(MIXER_OBJECTF_HMIXER)
    , m_number(numberAtOpen)
{
}

std::optional<MIXERCAPSW> MixerDevice::queryMixerCaps() const
{
    MIXERCAPSW caps = {};
    if (!succeeded(mixerGetDevCapsW(m_number, &caps, sizeof caps), "mixerGetDevCaps() failed"))
        return std::nullopt;
    if (caps.cDestinations == 0) {
        qInfo("invalid number of mixer destinations");
        return std::nullopt;
    }
    return caps;
}

std::optional<MIXERLINEW> MixerDevice::queryDestinationLine(DWORD destination) const
{
    return queryLine(destination, 0, MIXER_GETLINEINFOF_DESTINATION,
                     "mixerGetLineInfo(MIXER_GETLINEINFOF_DESTINATION) failed");
}

std::optional<MIXERLINEW> MixerDevice::querySourceLine(DWORD destination, DWORD source) const
{
    return queryLine(destination, source, MIXER_GETLINEINFOF_SOURCE,
                     "mixerGetLineInfo(MIXER_GETLINEINFOF_SOURCE) failed");
}

std::optional<MIXERLINEW> MixerDevice::queryLine(DWORD destination, DWORD source, DWORD query,
                                                 const char* call) const
{
    MIXERLINEW line = {};
    line.cbStruct = sizeof line;
    line.dwDestination = destination;
    line.dwSource = source;
    if (!succeeded(mixerGetLineInfoW(m_object, &line, m_objectKind | query), call))
        return std::nullopt;
    return line;
}

std::vector<MIXERCONTROLW> MixerDevice::queryLineControls(const MIXERLINEW& line) const
{
    if (line.cControls == 0)
        return {};
    std::vector<MIXERCONTROLW> controls(line.cControls);
    MIXERLINECONTROLSW request = requestFor(controls);
    request.dwLineID = line.dwLineID;
    if (!succeeded(mixerGetLineControlsW(m_object, &request, m_objectKind | MIXER_GETLINECONTROLSF_ALL),
                   "mixerGetLineControls(MIXER_GETLINECONTROLSF_ALL) failed "))
        return {};
    return controls;
}

std::optional<MIXERCONTROLW> MixerDevice::queryControlById(DWORD controlId) const
{
    MIXERCONTROLW control = {};
    MIXERLINECONTROLSW request = requestFor({&control, 1});
    request.dwControlID = controlId;
    if (!succeeded(mixerGetLineControlsW(m_object, &request, m_objectKind | MIXER_GETLINECONTROLSF_ONEBYID),
                   "mixerGetLineControls(MIXER_GETLINECONTROLSF_ONEBYID) failed"))
        return std::nullopt;
    return control;
}

std::optional<std::vector<DWORD>> MixerDevice::queryControlDetails(DWORD controlId, DWORD items) const
{
    std::vector<DWORD> values(std::max<DWORD>(items, 1));
    MIXERCONTROLDETAILS details = detailsOf(controlId, items, values.data());
    if (!succeeded(mixerGetControlDetailsW(m_object, &details, m_objectKind | MIXER_GETCONTROLDETAILSF_VALUE),
                   "mixerGetControlDetails(MIXER_GETCONTROLDETAILSF_VALUE) failed"))
        return std::nullopt;
    return values;
}

std::optional<DWORD> MixerDevice::selectedMuxSource(const MIXERCONTROLW& mux) const
{
    const auto items = queryControlDetails(mux.dwControlID, mux.cMultipleItems);
    if (!items)
        return std::nullopt;

    // The items run opposite to the sources.
    const auto selected =
        std::ranges::find_if(*items, [](DWORD item) { return static_cast<LONG>(item) > 0; });
    return selected == items->end() ? 0 : static_cast<DWORD>(items->end() - selected - 1);
}

std::optional<DWORD> MixerDevice::GetUnsignedControlValue(DWORD controlId) const
{
    const auto values = queryControlDetails(controlId, 0);
    return values ? std::optional(values->front()) : std::nullopt;
}

std::optional<bool> MixerDevice::GetBooleanControlValue(DWORD controlId) const
{
    const auto value = GetUnsignedControlValue(controlId);
    return value ? std::optional(*value != 0) : std::nullopt;
}

bool MixerDevice::SetUnsignedControlValue(DWORD controlId, DWORD value) const
{
    qInfo("AudioMixerManager::SetUnsignedControlValue(mixId=%u, dwControlID=%d, dwValue=%d)", m_number,
          controlId, value);
    return setControlValue(controlId, value);
}

bool MixerDevice::SetBooleanControlValue(DWORD controlId, bool value) const
{
    qInfo("AudioMixerManager::SetBooleanControlValue(mixId=%u, dwControlID=%d, value=%d)", m_number,
          controlId, value);
    return setControlValue(controlId, value);
}

bool MixerDevice::setControlValue(DWORD controlId, DWORD value) const
{
    MIXERCONTROLDETAILS details = detailsOf(controlId, 0, &value);
    return succeeded(
        mixerSetControlDetails(m_object, &details, m_objectKind | MIXER_SETCONTROLDETAILSF_VALUE),
        "mixerSetControlDetails(MIXER_GETCONTROLDETAILSF_VALUE) failed");
}
