#pragma once

#include "audio/devices/AudioSpeakerDevicGeneric.h"
#include "audio/devices/wave/WaveDeviceType.h"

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
};
