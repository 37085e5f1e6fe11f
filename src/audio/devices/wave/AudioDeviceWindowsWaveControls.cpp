#include "audio/devices/wave/AudioDeviceWindowsWave.h"
#include "audio/devices/wave/AudioMixerManager.h"

#include <QDebug>

bool AudioDeviceWindowsWave::hasMixer() const
{
    if (!m_mixerManager)
        qWarning("AudioDeviceWindowsWave:: _mixerManager is null");
    return m_mixerManager != nullptr;
}

int AudioDeviceWindowsWave::GetMicphoneVolume(float* volume)
{
    uint32_t level = 0;
    if (MicrophoneVolume(&level) != 0)
        return -1;

    const auto current = m_volumeRange.volumeAt(level);
    if (!current) {
        qWarning(m_volumeRange.max == 0 ? "_maxMicVolume is = 0" : "_minMicVolume == _maxMicVolume");
        return -1;
    }
    *volume = *current;
    return 0;
}

int AudioDeviceWindowsWave::SetMicphoneVolume(float volume)
{
    if (!hasMixer())
        return -1;

    const int64_t level = m_volumeRange.levelFor(volume);
    qInfo().nospace() << "level is " << level;
    if (!m_volumeRange.contains(level)) {
        qWarning("set volume is wrong");
        return -1;
    }
    return m_mixerManager->SetMicrophoneVolume(level);
}

int AudioDeviceWindowsWave::MicrophoneVolumeIsAvailable(bool* available)
{
    if (!hasMixer())
        return -1;
    *available = false;
    m_mixerManager->MicrophoneVolumeIsAvailable(available);
    qInfo().nospace() << "MicrophoneVolumeIsAvailable is " << *available;
    return 0;
}

int AudioDeviceWindowsWave::MicrophoneBoostIsAvailable(bool* available)
{
    return hasMixer() ? m_mixerManager->MicrophoneBoostIsAvailable(available) : -1;
}

int AudioDeviceWindowsWave::SetMicrophoneBoost(bool enable)
{
    return hasMixer() ? m_mixerManager->SetMicrophoneBoost(enable) : -1;
}

int AudioDeviceWindowsWave::MicrophoneBoost(bool* enabled)
{
    return hasMixer() ? m_mixerManager->MicrophoneBoost(enabled) : -1;
}

int AudioDeviceWindowsWave::MicrophoneMuteIsAvailable(bool* available)
{
    if (!hasMixer())
        return -1;
    *available = false;
    m_mixerManager->MicrophoneMuteIsAvailable(available);
    return 0;
}

int AudioDeviceWindowsWave::SetMicrophoneMute(bool enable)
{
    return hasMixer() ? m_mixerManager->SetMicrophoneMute(enable) : -1;
}

int AudioDeviceWindowsWave::MicrophoneMute(bool* enabled)
{
    return hasMixer() ? m_mixerManager->MicrophoneMute(enabled) : -1;
}

int AudioDeviceWindowsWave::SetMicrophoneVolume(uint32_t level)
{
    return hasMixer() ? m_mixerManager->SetMicrophoneVolume(level) : -1;
}

int AudioDeviceWindowsWave::MicrophoneVolume(uint32_t* level)
{
    if (!hasMixer())
        return -1;
    const int result = m_mixerManager->MicrophoneVolume(level);
    if (result != 0)
        qWarning("failed to retrive current microphone level");
    return result;
}

int AudioDeviceWindowsWave::MaxMicrophoneVolume(uint32_t* level)
{
    if (!hasMixer() || m_volumeRange.max == 0)
        return -1;
    *level = m_volumeRange.max;
    return 0;
}

int AudioDeviceWindowsWave::MinMicrophoneVolume(uint32_t* level)
{
    if (!hasMixer())
        return -1;
    *level = m_volumeRange.min;
    return 0;
}

int AudioDeviceWindowsWave::MicrophoneVolumeStepSize(uint16_t* steps)
{
    return hasMixer() ? m_mixerManager->MicrophoneVolumeStepSize(steps) : -1;
}
