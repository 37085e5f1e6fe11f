#pragma once

#include "ZavDeviceInfo.h"
#include "audio/devices/AudioDeviceGeneric.h"
#include "audio/devices/wave/VolumeRange.h"
#include "audio/devices/wave/WaveDelay.h"

#include <memory>

class AudioMixerManager;
class CaptureStamper;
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

private:
    void InitMicrophone();
    /// False, with a warning, for a device that was made without an index.
    bool hasMixer() const;
    void captureLoop();
    void deliverChunk(CaptureStamper& stamper);

    // Fixed at construction.
    int m_index = -1;
    QString m_id; ///< Of the device that had `m_index` then; empty when unknown.
    /// Its own, not the process's: a second microphone then neither takes this one's mixer nor closes it.
    std::unique_ptr<AudioMixerManager> m_mixerManager;
    VolumeRange m_volumeRange;

    std::atomic<bool> m_isStopping = false; ///< From `Stop` until `Terminate`.

    std::mutex m_captureMutex; ///< Guards what follows. The capture loop holds it for as long as it runs.
    std::unique_ptr<WaveInRing> m_ring;
    std::optional<RecordingDelay> m_delay; ///< There while the device records.
};
