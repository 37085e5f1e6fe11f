// What the host asks of the speaker: its presence, its name, its volume and its mute.

#include "audio/devices/core/AudioDeviceCoreSpeaker.h"

#include "audio/devices/core/ComApartmentScope.h"
#include "audio/devices/core/CoreAudio.h"
#include "audio/devices/core/RenderStream.h"

#include <QDebug>

using CoreAudio::ActiveEndpoints;
using CoreAudio::FriendlyName;

namespace {

constexpr size_t kMaxNameLength = 259;

} // namespace

short AudioDeviceCoreSpeaker::PlayoutDevices()
{
    const ComApartmentScope apartment;
    const ActiveEndpoints speakers =
        m_enumerator ? CoreAudio::activeEndpoints(*m_enumerator, eRender) : ActiveEndpoints{E_POINTER, {}, 0};
    if (FAILED(speakers.result)) {
        qDebug("AudioDeviceCoreSpeaker::PlayoutDevices");
        speakerStatus(speakers.result);
        return 0;
    }
    const bool isAbsent = speakers.count == 0;
    if (!m_hasReportedAbsence.exchange(isAbsent) && isAbsent)
        qInfo("core speaker GetCount < 0");
    return static_cast<short>(speakers.count);
}

int AudioDeviceCoreSpeaker::getDevicesListNames(std::vector<_ZavAudioOutDevInfo>& devices)
{
    const ComApartmentScope apartment;
    if (!m_enumerator) {
        qWarning("The EnumAudioEndpoints is not initialed");
        return -1;
    }
    const ActiveEndpoints speakers = CoreAudio::activeEndpoints(*m_enumerator, eRender);
    if (speakerStatus(speakers.result) != 0)
        return -1;
    if (speakers.count == 0) {
        qWarning("core speaker GetCount < 0");
        return 0;
    }

    ComPtr<IMMDevice> speaker;
    if (const HRESULT result = m_enumerator->GetDefaultAudioEndpoint(eRender, eConsole, speaker.put());
        FAILED(result)) {
        qDebug("AudioDeviceCoreSpeaker::getDevicesListNames");
        speakerStatus(result);
        return 0;
    }
    devices.push_back({_GetDeviceName(*speaker), 0});
    return 0;
}

QString AudioDeviceCoreSpeaker::_GetDeviceName(IMMDevice& endpoint)
{
    const FriendlyName name = CoreAudio::friendlyName(endpoint, kMaxNameLength);
    const auto result = static_cast<unsigned>(name.result);
    switch (name.outcome) {
    case FriendlyName::Found:
        return name.text;
    case FriendlyName::NoStore:
        qWarning("IMMDevice::OpenPropertyStore failed, hr = 0x%08X", result);
        break;
    case FriendlyName::NotReadable:
        qWarning("IPropertyStore::GetValue failed, hr = 0x%08X", result);
        break;
    case FriendlyName::Empty:
    case FriendlyName::NullText:
        qWarning("IPropertyStore::GetValue returned no value, hr = 0x%08X", result);
        break;
    case FriendlyName::NotText:
        qWarning("IPropertyStore::GetValue returned unexpected type, hr = 0x%08X", result);
        break;
    }
    return CoreAudio::toQString(CoreAudio::kNotAvailable);
}

ComPtr<ISimpleAudioVolume> AudioDeviceCoreSpeaker::openSessionVolume(IMMDevice& endpoint)
{
    ComPtr<IAudioSessionManager> manager;
    if (const HRESULT result = CoreAudio::activate(endpoint, manager); FAILED(result)) {
        qWarning("  failed to initialize the render manager");
        speakerStatus(result);
        return nullptr;
    }
    ComPtr<ISimpleAudioVolume> volume;
    if (const HRESULT result = manager->GetSimpleAudioVolume(nullptr, FALSE, volume.put()); FAILED(result)) {
        qWarning("  failed to initialize the render simple volume");
        speakerStatus(result);
    }
    return volume;
}

int AudioDeviceCoreSpeaker::SpeakerVolumeIsAvailable(bool* available)
{
    const ComApartmentScope apartment;
    const auto control = m_deviceOut ? openSessionVolume(*m_deviceOut) : nullptr;
    if (!control)
        return -1;
    float volume = 0;
    *available = SUCCEEDED(control->GetMasterVolume(&volume));
    qInfo().nospace() << "SpeakerVolumeIsAvailable is " << *available;
    return 0;
}

int AudioDeviceCoreSpeaker::SetSpeakerVolume(float volume)
{
    const ComApartmentScope apartment;
    return m_sessionVolume ? speakerStatus(m_sessionVolume->SetMasterVolume(volume, nullptr)) : -1;
}

int AudioDeviceCoreSpeaker::SpeakerVolume(float* volume)
{
    const ComApartmentScope apartment;
    return m_sessionVolume ? speakerStatus(m_sessionVolume->GetMasterVolume(volume)) : -1;
}

ComPtr<IAudioEndpointVolume> AudioDeviceCoreSpeaker::endpointVolume() const
{
    ComPtr<IAudioEndpointVolume> control;
    if (m_deviceOut)
        speakerStatus(CoreAudio::activate(*m_deviceOut, control));
    return control;
}

int AudioDeviceCoreSpeaker::SpeakerMuteIsAvailable(bool* available)
{
    const ComApartmentScope apartment;
    const auto control = endpointVolume();
    if (!control)
        return -1;
    BOOL isMuted = FALSE;
    *available = SUCCEEDED(control->GetMute(&isMuted));
    return 0;
}

int AudioDeviceCoreSpeaker::SetSpeakerMute(bool enable)
{
    const ComApartmentScope apartment;
    const auto control = endpointVolume();
    return control ? speakerStatus(control->SetMute(enable, nullptr)) : -1;
}

int AudioDeviceCoreSpeaker::SpeakerMute(bool* enabled)
{
    const ComApartmentScope apartment;
    const auto control = endpointVolume();
    BOOL isMuted = FALSE;
    if (!control || speakerStatus(control->GetMute(&isMuted)) != 0)
        return -1;
    *enabled = isMuted == TRUE;
    return 0;
}
