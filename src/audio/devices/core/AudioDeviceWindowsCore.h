#pragma once

#include "ZavDeviceInfo.h"
#include "audio/devices/AudioDeviceGeneric.h"
#include "audio/devices/core/ChunkCutter.h"
#include "audio/devices/core/IgnoredAudioEvents.h"
#include "audio/devices/core/MediaBufferImpl.h"

/// A microphone through Core Audio: WASAPI in the best format that the endpoint takes, or the voice-capture
/// DSP, which gives 16000 Hz mono without the echo of the default speaker.
///
/// The loop runs on the thread that calls `Dowork`. `Stop`, `Terminate` and the volume operations may come
/// from any thread and in any state, except that what the loop calls must not `Terminate` it. A device
/// captures once: after `Stop` its loop does not run again.
class AudioDeviceWindowsCore : public AudioDeviceGeneric, public IgnoredAudioEvents {
public:
    static bool CoreAudioIsSupported();
    /// Replaces `devices` by the active microphones that have a name.
    static int listAudioInDevices(std::vector<_ZavAudioInDevInfo>& devices);
    /// Leaves `index` alone when no listed microphone has exactly that id.
    static bool getDeviceIndexById(const QString& id, int* index);

    /// `captureIndex` is a position among the active microphones; a negative one opens nothing. When the DSP
    /// is asked for and can't be had, the device captures through WASAPI.
    AudioDeviceWindowsCore(int captureIndex, bool useBuiltInAec);
    /// A null name opens nothing.
    AudioDeviceWindowsCore(const wchar_t* friendlyName, bool useBuiltInAec);
    ~AudioDeviceWindowsCore() override;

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

    void ResetBuildInAec() override;

    /// The same volume on a scale of 0 to 255.
    virtual int SetMicrophoneVolume(uint32_t volume);
    virtual int MicrophoneVolume(uint32_t* volume);
    virtual int MaxMicrophoneVolume(uint32_t* volume);
    virtual int MinMicrophoneVolume(uint32_t* volume);
    virtual int MicrophoneVolumeStepSize(uint16_t* step);

protected:
    /// What either kind of stream may fall behind by before it loses sound.
    static constexpr REFERENCE_TIME kBufferDuration = 10'000'000;

    // The steps of opening a stream. Each logs its failure.
    static ComPtr<IAudioClient> activateAudioClient(IMMDevice& endpoint);
    static std::optional<UINT32> readBufferSize(IAudioClient& client);
    /// Makes the stream of an initialised client the device's own.
    bool adoptStream(const ComPtr<IAudioClient>& client);

    void setEndpoint(ComPtr<IMMDevice> endpoint);

    /// True as soon as the device has been stopped.
    bool waitForShutdown(DWORD timeoutMs) const;

    /// Held by `Initialize`, `Start` and the loop, so that `Terminate` waits for whichever is under way and
    /// for nothing that never began.
    std::mutex m_captureMutex;
    ComPtr<IAudioCaptureClient> m_captureClient; ///< Null until initialised. Guarded by `m_captureMutex`.

private:
    static void _LogComError(HRESULT result);
    /// 0, or -1 once the failure is logged.
    static int toStatus(HRESULT result);

    // Endpoints.
    static std::optional<QString> readFriendlyName(IMMDeviceCollection& endpoints, UINT position);
    static QString readDeviceId(IMMDeviceCollection& endpoints, UINT position);
    static QString _GetDeviceID(IMMDevice* endpoint);
    std::optional<QString> _GetDefaultDeviceID(EDataFlow flow, ERole role);
    std::optional<int> _GetDefaultDeviceIndex(EDataFlow flow, ERole role);
    bool openDeviceByIndex(int position);
    bool openDeviceByName(const wchar_t* friendlyName);
    bool openDevice(IMMDeviceCollection& endpoints, UINT position);

    // Volume.
    int InitMicrophone();
    /// Null without an endpoint or its control, which is logged when `operation` is named.
    IAudioEndpointVolume* captureVolume(const char* operation = nullptr);

    // Capture through WASAPI.
    bool InitializeAudioEngine();
    bool checkBuffering(IAudioClient& client);
    void setStream(ComPtr<IAudioClient> audioClient, ComPtr<IAudioCaptureClient> captureClient);
    void DoCaptureThread();
    /// False when no packet waits.
    bool readPacket(ChunkCutter<int16_t>& cutter);

    // Capture through the voice-capture DSP.
    static int setPropertyBool(IPropertyStore& properties, REFPROPERTYKEY key, VARIANT_BOOL value);
    static int setPropertyInt(IPropertyStore& properties, REFPROPERTYKEY key, LONG value);
    void createBuildInAec();
    bool InitBuildInAec();
    int SetBuildInAecProperties();
    int pairBuildInAec(IPropertyStore& properties);
    void DoBuildInCaptureThread();
    /// False when the DSP has failed.
    bool drainBuildInAec();

    /// Stays set, so that a `Stop` is not lost on a loop that has yet to begin.
    const EventHandle m_shutdownEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    const EventHandle m_samplesReadyEvent = makeEvent();

    /// Never held for long: lets `Stop` and the volume operations read the endpoint and its audio client.
    std::mutex m_endpointMutex;
    ComPtr<IMMDevice> m_endpoint;       ///< Written under both mutexes.
    ComPtr<IAudioClient> m_audioClient; ///< Null until initialised. Written under both mutexes.

    // Set by the constructor.
    int m_currentCaptureIndex = -1;
    ComPtr<IAudioEndpointVolume> m_captureVolume;
    ComPtr<IMediaObject> m_dmo;

    // Set by `Initialize`.
    ComPtr<IMMDeviceEnumerator> m_deviceEnumerator;
    ComPtr<MediaBufferImpl> m_dmoBuffer;
};
