#pragma once

#include "audio/devices/core/AudioDeviceWindowsCore.h"

#include <thread>

class LoopbackConverter;
struct CapturePacket;

/// Captures all that the default speaker plays, silence too, as 44100 Hz mono.
///
/// In owner mode the chunks carry a delay estimate and no time stamp. In store mode they are stamped 10 ms
/// apart from the time of the first, and the device keeps the `PlayoutClock`. A loop that ends without a
/// `Stop` emits `aCaptureExcept`. It has no volume, mute or boost: each such operation fails, and each
/// availability says there is none, since the microphone it is built on is not what it captures.
class AudioWindowsCoreSndLoopBack final : public AudioDeviceWindowsCore {
public:
    /// Failures of `Initialize` besides -1, which is for a speaker that is missing or does not answer.
    static constexpr int kMixFormatRefused = -2;
    static constexpr int kLoopbackRefused = -3;

    AudioWindowsCoreSndLoopBack();
    ~AudioWindowsCoreSndLoopBack() override;

    /// With `ownThread` true the loop runs on a thread of the device's own, which `Stop` waits for.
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
    int SetMicrophoneVolume(uint32_t volume) override;
    int MicrophoneVolume(uint32_t* volume) override;
    int MaxMicrophoneVolume(uint32_t* volume) override;
    int MinMicrophoneVolume(uint32_t* volume) override;
    int MicrophoneVolumeStepSize(uint16_t* step) override;

private:
    ComPtr<IAudioClient> openDefaultSpeaker();
    int openLoopback(const ComPtr<IAudioClient>& client, const WAVEFORMATEX& mixFormat);

    bool hasThread();
    void threadProc();
    /// False when the device is not initialised.
    bool captureLoop();
    /// Handles the next packet, or waits a while for one. False when the stream has failed.
    bool poll();
    bool readPacket();
    void checkFlags(DWORD flags) const;
    void markStart(const CapturePacket& packet);
    void handOn(std::span<const int16_t> chunk, const CapturePacket& packet, int backlogMs);

    std::thread m_thread; ///< Guarded by `m_threadMutex`.
    std::mutex m_threadMutex;

    // Guarded by `m_captureMutex`.
    std::unique_ptr<LoopbackConverter> m_converter;
    REFERENCE_TIME m_devicePeriod = 0;
    uint64_t m_totalFrames = 0;
    uint64_t m_storedChunks = 0;
    int64_t m_firstTimeUs = 0;
};
