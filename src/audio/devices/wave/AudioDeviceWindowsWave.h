#pragma once

#include "ZavDeviceInfo.h"
#include "audio/devices/AudioDeviceGeneric.h"

#include <memory>

class AudioMixerManager;
class WaveInRing;

/// A microphone on waveIn. It has no thread of its own: the caller of `Dowork` polls the device every 10 ms
/// and hands each chunk to the owner. Volume, boost and mute go through the mixer manager.
class AudioDeviceWindowsWave final : public AudioDeviceGeneric {
public:
    /// A negative index makes a device on which everything fails.
    explicit AudioDeviceWindowsWave(int waveInIndex);
    explicit AudioDeviceWindowsWave(const wchar_t* deviceName);
    ~AudioDeviceWindowsWave() override;

    /// Appends the microphones in the order of their numbers; the first is the default. Returns 0.
    static int listAudioInDevices(std::vector<_ZavAudioInDevInfo>& devices);
    /// Leaves `index` alone when no microphone has exactly this id.
    static bool getDeviceIndexById(const QString& id, int* index);
    /// Sets `index` to -1 when no microphone has exactly this name. Returns 0.
    static int getDeviceIndexByName(int* index, const wchar_t* name);

    bool Start(bool ownThread) override;
    bool Dowork(bool ownThread) override;
    void Stop() override;
    int Initialize(CaptureSink* owner, bool storeMode, int frameMs) override;
    void Terminate() override;

    int GetMicphoneVolume(float* volume) override;
    int SetMicphoneVolume(float volume) override;
    int MicrophoneVolumeIsAvailable(bool* available) override;
    int MicrophoneBoostIsAvailable(bool* available) override;
    int SetMicrophoneBoost(bool enable) override;
    int MicrophoneBoost(bool* enabled) override;
    int MicrophoneMuteIsAvailable(bool* available) override;
    int SetMicrophoneMute(bool enable) override;
    int MicrophoneMute(bool* enabled) override;
    void ResetBuildInAec() override {}

    /// The volume on the mixer's own scale.
    int SetMicrophoneVolume(uint32_t level);
    int MicrophoneVolume(uint32_t* level);
    int MaxMicrophoneVolume(uint32_t* level);
    int MinMicrophoneVolume(uint32_t* level);
    int MicrophoneVolumeStepSize(uint16_t* steps);
};
