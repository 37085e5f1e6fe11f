// The microphone's volume, boost and mute.

#include "audio/devices/core/AudioDeviceWindowsCore.h"

#include "audio/devices/core/ComApartmentScope.h"
#include "audio/devices/core/CoreAudio.h"

#include <QDebug>

namespace {

constexpr uint32_t kMaxVolume = 255;

} // namespace

int AudioDeviceWindowsCore::InitMicrophone()
{
    if (!m_endpoint)
        return -1;
    if (FAILED(CoreAudio::activate(*m_endpoint, m_captureVolume)))
        qWarning("failed to initialize the capture volume");
    return 0;
}

IAudioEndpointVolume* AudioDeviceWindowsCore::captureVolume(const char* operation)
{
    const std::lock_guard lock(m_endpointMutex);
    if (m_endpoint && m_captureVolume)
        return m_captureVolume.get();
    if (operation)
        qWarning("%s :: NULL == %s", operation, m_endpoint ? "_ptrCaptureVolume" : "_Endpoint");
    return nullptr;
}

int AudioDeviceWindowsCore::GetMicphoneVolume(float* volume)
{
    const ComApartmentScope apartment;
    auto* const control = captureVolume("GetMicphoneVolume");
    return control ? toStatus(control->GetMasterVolumeLevelScalar(volume)) : -1;
}

int AudioDeviceWindowsCore::SetMicphoneVolume(float volume)
{
    qWarning("AudioDeviceWindowsCore::SetMicphoneVolume(volume=%f)", volume);
    const ComApartmentScope apartment;
    auto* const control = captureVolume("SetMicphoneVolume");
    if (!control)
        return -1;
    if (volume < 0 || volume > 1) {
        qWarning("SetMicphoneVolume:: mic volume is out of the range(0 -1.0)");
        return -1;
    }
    return toStatus(control->SetMasterVolumeLevelScalar(volume, nullptr));
}

int AudioDeviceWindowsCore::MicrophoneVolumeIsAvailable(bool* available)
{
    const ComApartmentScope apartment;
    auto* const control = captureVolume();
    float volume = 0;
    *available = control && SUCCEEDED(control->GetMasterVolumeLevelScalar(&volume));
    return *available ? 0 : -1;
}

int AudioDeviceWindowsCore::SetMicrophoneVolume(uint32_t volume)
{
    qInfo("AudioDeviceWindowsCore::SetMicrophoneVolume(volume=%u)", volume);
    const ComApartmentScope apartment;
    auto* const control = captureVolume();
    if (!control || volume > kMaxVolume)
        return -1;
    return toStatus(control->SetMasterVolumeLevelScalar(static_cast<float>(volume) / kMaxVolume, nullptr));
}

int AudioDeviceWindowsCore::MicrophoneVolume(uint32_t* volume)
{
    const ComApartmentScope apartment;
    auto* const control = captureVolume();
    float level = 0;
    const int status = control ? toStatus(control->GetMasterVolumeLevelScalar(&level)) : -1;
    *volume = static_cast<uint32_t>(level * kMaxVolume);
    return status;
}

int AudioDeviceWindowsCore::MaxMicrophoneVolume(uint32_t* volume)
{
    *volume = kMaxVolume;
    return 0;
}

int AudioDeviceWindowsCore::MinMicrophoneVolume(uint32_t* volume)
{
    *volume = 0;
    return 0;
}

int AudioDeviceWindowsCore::MicrophoneVolumeStepSize(uint16_t* step)
{
    *step = 1;
    return 0;
}

// An endpoint has no boost apart from its volume.

int AudioDeviceWindowsCore::MicrophoneBoostIsAvailable(bool* available)
{
    *available = false;
    return 0;
}

int AudioDeviceWindowsCore::SetMicrophoneBoost(bool)
{
    return -1;
}

int AudioDeviceWindowsCore::MicrophoneBoost(bool* enabled)
{
    *enabled = false;
    return -1;
}

int AudioDeviceWindowsCore::MicrophoneMuteIsAvailable(bool* available)
{
    const ComApartmentScope apartment;
    auto* const control = captureVolume();
    if (!control)
        return -1;
    BOOL isMuted = FALSE;
    *available = SUCCEEDED(control->GetMute(&isMuted));
    return 0;
}

int AudioDeviceWindowsCore::SetMicrophoneMute(bool enable)
{
    const ComApartmentScope apartment;
    auto* const control = captureVolume();
    return control ? toStatus(control->SetMute(enable, nullptr)) : -1;
}

int AudioDeviceWindowsCore::MicrophoneMute(bool* enabled)
{
    auto* const control = captureVolume();
    BOOL isMuted = FALSE;
    if (!control || toStatus(control->GetMute(&isMuted)) != 0)
        return -1;
    *enabled = isMuted == TRUE;
    return 0;
}
