#pragma once

#include "audio/devices/AudioSpeakerDevicGeneric.h"
#include "platform/win32.h"

#include <atomic>
#include <memory>

class RenderStream;

/// The default speaker through Core Audio. The volume is that of this process's session, the mute that of
/// the device itself. It has no thread: the playout loop polls it and writes into a buffer of 160 ms.
class AudioDeviceCoreSpeaker final : public AudioSpeakerDevicGeneric {
public:
    AudioDeviceCoreSpeaker();
    ~AudioDeviceCoreSpeaker() override;

    int getDevicesListNames(std::vector<_ZavAudioOutDevInfo>& devices) override;

    int InitSpeaker() override;
    int SpeakerVolumeIsAvailable(bool* available) override;
    int SetSpeakerVolume(float volume) override;
    int SpeakerVolume(float* volume) override;
    int SpeakerMuteIsAvailable(bool* available) override;
    int SetSpeakerMute(bool enable) override;
    int SpeakerMute(bool* enabled) override;

    int openPlayer(int) override { return InitPlayout(); }
    int stopPlayer() override { return StopPlayout(); }
    int startPlayer() override { return StartPlayout(); }

    /// On a device that takes only stereo, both counts are half the number of chunks.
    int ownedChunkCount() override;
    int idleChunkCount() override;

    int playerState() override { return 0; }
    int selectPlayOutDev(int index) override;
    bool writePlayoutChunk(const PlayoutChunk& chunk) override;
    short PlayoutDevices() override;
    int PlayoutDelay() override;

    /// Fails on a speaker that is open. Any other failure leaves it closed.
    int InitPlayout();
    int StartPlayout();
    int StopPlayout();

private:
    static QString _GetDeviceName(IMMDevice& endpoint);
    /// Null, once logged, on a failure.
    static ComPtr<ISimpleAudioVolume> openSessionVolume(IMMDevice& endpoint);

    /// Logs under the name of `operation` why it is not.
    bool isReadyToOpen(const char* operation) const;
    /// Null while closed, and after a failure.
    ComPtr<IAudioEndpointVolume> endpointVolume() const;

    ComPtr<IMMDeviceEnumerator> m_enumerator;

    // Null while closed.
    ComPtr<IMMDevice> m_deviceOut;
    ComPtr<ISimpleAudioVolume> m_sessionVolume;
    std::unique_ptr<RenderStream> m_stream;

    // The playout loop keeps asking while there is no speaker, which is worth one line and not a flood.
    bool m_hasReportedStall = false;
    std::atomic<bool> m_hasReportedAbsence = false;
};
