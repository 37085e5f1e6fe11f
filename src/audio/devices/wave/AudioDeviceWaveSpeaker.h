#pragma once

#include "audio/devices/AudioSpeakerDevicGeneric.h"
#include "audio/devices/wave/WaveDeviceType.h"

#include <memory>

class AudioMixerManager;
class WaveOutRing;

/// The speaker on waveOut. At most 16 chunks are in flight, and a failed write reopens the device.
/// Volume and mute go through the mixer manager.
class AudioDeviceWaveSpeaker final : public AudioSpeakerDevicGeneric {
public:
    explicit AudioDeviceWaveSpeaker(int id);
    ~AudioDeviceWaveSpeaker() override;

    /// Replaces what `devices` holds.
    int getDevicesListNames(std::vector<_ZavAudioOutDevInfo>& devices) override;
    int InitSpeaker() override;
    int SpeakerVolumeIsAvailable(bool* available) override;
    int SetSpeakerVolume(float volume) override;
    int SpeakerVolume(float* volume) override;
    int SpeakerMuteIsAvailable(bool* available) override;
    int SetSpeakerMute(bool enable) override;
    int SpeakerMute(bool* enabled) override;
    int openPlayer(int index) override;
    int stopPlayer() override;
    int startPlayer() override;
    int ownedChunkCount() override;
    int idleChunkCount() override;
    int playerState() override;
    int selectPlayOutDev(int index) override;
    bool writePlayoutChunk(const PlayoutChunk& chunk) override;
    short PlayoutDevices() override;
    int PlayoutDelay() override;

    /// UTF-8, terminated.
    using DeviceText = std::array<char, 128>;

    /// The number 0xFFFF stands for the default device. `id` may be null.
    int playoutDeviceInfo(uint16_t number, DeviceText* name, DeviceText* id);

    /// Chooses what `InitPlayout` opens. Fails while a device is open.
    int SetPlayoutDevice(WaveDeviceType type);
    int SetPlayoutDevice(uint16_t number);
    int InitPlayout();
    int StopPlayout();

    bool SpeakerIsInitialized() const;
    /// On the mixer's own scale.
    int MaxSpeakerVolume(uint32_t* level) const;
    int MinSpeakerVolume(uint32_t* level) const;
    int SpeakerVolumeStepSize(uint16_t* steps) const;

    /// Set by more than ten failed writes in a row.
    bool PlayoutError() const { return m_hasError; }
    void ClearPlayoutError() { m_hasError = false; }
    /// This device has nothing to warn of.
    bool PlayoutWarning() const { return false; }
    void ClearPlayoutWarning() {}

private:
    /// False when closed, which is logged once, because the owner keeps asking.
    bool isOpenFor(const char* operation);
    void recoverFromFailedWrite();

    AudioMixerManager& m_mixerManager;
    WaveDeviceChoice m_device = kDefaultDevice;
    std::unique_ptr<WaveOutRing> m_ring; ///< Null while closed.

    bool m_hasLoggedClosed = false;
    unsigned m_writeErrors = 0; ///< In a row, across reopens.
    int64_t m_lastFailureMs = 0;
    bool m_hasError = false;
};
