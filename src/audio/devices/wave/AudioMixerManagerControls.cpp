#include "audio/devices/wave/AudioMixerManager.h"

#include <QDebug>

namespace {

template <typename T>
int readRange(const MixerSide& side, T VolumeRange::*field, T* out)
{
    const auto range = side.volumeRange();
    if (!range)
        return -1;
    *out = (*range).*field;
    return 0;
}

} // namespace

int AudioMixerManager::SpeakerVolumeIsAvailable(bool* available) const
{
    return m_speaker.isAvailable(&MixerLineState::volume, available);
}

int AudioMixerManager::SetSpeakerVolume(float volume)
{
    qInfo("AudioMixerManager::SetSpeakerVolume(volume=%f)", volume);
    return m_speaker.setLevelOnScale([volume](const VolumeRange& range) -> std::optional<uint32_t> {
        const int64_t level = range.levelFor(volume);
        qInfo().nospace() << "SetSpeakerVolume level is " << level;
        if (!range.contains(level)) {
            qInfo("SetSpeakerVolume set volume is wrong");
            return std::nullopt;
        }
        return static_cast<uint32_t>(level);
    });
}

int AudioMixerManager::SpeakerVolume(float* volume) const
{
    *volume = 0;
    const auto reading = m_speaker.levelOnScale();
    if (!reading)
        return -1;

    const auto& [level, range] = *reading;
    const auto current = range.volumeAt(level);
    *volume = current.value_or(0);
    return current ? 0 : -1;
}

int AudioMixerManager::MaxSpeakerVolume(uint32_t* level) const
{
    return readRange(m_speaker, &VolumeRange::max, level);
}

int AudioMixerManager::MinSpeakerVolume(uint32_t* level) const
{
    return readRange(m_speaker, &VolumeRange::min, level);
}

int AudioMixerManager::SpeakerVolumeStepSize(uint16_t* steps) const
{
    return readRange(m_speaker, &VolumeRange::steps, steps);
}

int AudioMixerManager::SpeakerMuteIsAvailable(bool* available) const
{
    return m_speaker.isAvailable(&MixerLineState::mute, available);
}

int AudioMixerManager::SetSpeakerMute(bool enable)
{
    qInfo("AudioMixerManager::SetSpeakerMute(enable=%u)", enable);
    return m_speaker.setSwitch(&MixerLineState::mute, enable);
}

int AudioMixerManager::SpeakerMute(bool* enabled) const
{
    return m_speaker.getSwitch(&MixerLineState::mute, enabled);
}

int AudioMixerManager::MicrophoneVolumeIsAvailable(bool* available) const
{
    return m_microphone.isAvailable(&MixerLineState::volume, available);
}

int AudioMixerManager::SetMicrophoneVolume(uint32_t level)
{
    qInfo("AudioMixerManager::SetMicrophoneVolume %d", level);
    return m_microphone.setLevel(level);
}

int AudioMixerManager::MicrophoneVolume(uint32_t* level) const
{
    qInfo("AudioMixerManager::MicrophoneVolume");
    return m_microphone.getLevel(level);
}

int AudioMixerManager::MaxMicrophoneVolume(uint32_t* level) const
{
    qInfo("AudioMixerManager::MaxMicrophoneVolume");
    return readRange(m_microphone, &VolumeRange::max, level);
}

int AudioMixerManager::MinMicrophoneVolume(uint32_t* level) const
{
    return readRange(m_microphone, &VolumeRange::min, level);
}

int AudioMixerManager::MicrophoneVolumeStepSize(uint16_t* steps) const
{
    return readRange(m_microphone, &VolumeRange::steps, steps);
}

int AudioMixerManager::MicrophoneMuteIsAvailable(bool* available) const
{
    return m_microphone.isAvailable(&MixerLineState::mute, available);
}

int AudioMixerManager::SetMicrophoneMute(bool enable)
{
    qInfo("AudioMixerManager::SetMicrophoneMute(enable=%u)", enable);
    return m_microphone.setSwitch(&MixerLineState::mute, enable);
}

int AudioMixerManager::MicrophoneMute(bool* enabled) const
{
    return m_microphone.getSwitch(&MixerLineState::mute, enabled);
}

int AudioMixerManager::MicrophoneBoostIsAvailable(bool* available) const
{
    return m_microphone.isAvailable(&MixerLineState::onOff, available);
}

int AudioMixerManager::SetMicrophoneBoost(bool enable)
{
    qInfo("AudioMixerManager::SetMicrophoneBoost(enable=%u)", enable);
    return m_microphone.setSwitch(&MixerLineState::onOff, enable);
}

int AudioMixerManager::MicrophoneBoost(bool* enabled) const
{
    return m_microphone.getSwitch(&MixerLineState::onOff, enabled);
}
