#include "audio/devices/core/AudioDeviceWindowsCore.h"

#include "audio/devices/core/ComApartmentScope.h"
#include "audio/devices/core/CoreAudio.h"

#include <QDebug>

AudioDeviceWindowsCore::AudioDeviceWindowsCore(int captureIndex, bool useBuiltInAec)
{
    if (captureIndex < 0)
        return;
    const ComApartmentScope apartment;
    openDeviceByIndex(captureIndex);
    InitMicrophone();
    if (useBuiltInAec)
        createBuildInAec();
}

AudioDeviceWindowsCore::AudioDeviceWindowsCore(const wchar_t* friendlyName, bool useBuiltInAec)
{
    if (!friendlyName)
        return;
    const ComApartmentScope apartment;
    openDeviceByName(friendlyName);
    InitMicrophone();
    if (useBuiltInAec)
        createBuildInAec();
}

AudioDeviceWindowsCore::~AudioDeviceWindowsCore()
{
    const ComApartmentScope apartment;
    AudioDeviceWindowsCore::Terminate();
    m_dmo.reset();
    m_captureVolume.reset();
    m_deviceEnumerator.reset();
}

int AudioDeviceWindowsCore::Initialize(CaptureSink* owner, bool storeMode, int)
{
    const ComApartmentScope apartment;
    const std::lock_guard lock(m_captureMutex);
    m_owner = owner;
    m_storeMode = storeMode;

    if (!m_endpoint) {
        qWarning("_Endpoint is null, so please choose right device agian");
        return -1;
    }
    if (const HRESULT result = CoreAudio::createEnumerator(m_deviceEnumerator); FAILED(result)) {
        qWarning().nospace() << "Unable to instantiate device enumerator: " << result;
        return -1;
    }
    if (m_dmo) {
        m_builtInAecUsed = InitBuildInAec();
        if (m_builtInAecUsed) {
            qWarning("!!!!!!!!!!!!!! build aec is uesd");
            return 0;
        }
        qWarning("!!!!!!!!!!!!!! build aec is NOT uesd");
    }
    return InitializeAudioEngine() ? 0 : -1;
}

bool AudioDeviceWindowsCore::Start(bool)
{
    const ComApartmentScope apartment;
    const std::lock_guard lock(m_captureMutex);
    // The DSP has been capturing since it was initialised.
    if (m_builtInAecUsed)
        return true;

    const HRESULT result = m_captureClient ? m_audioClient->Start() : AUDCLNT_E_NOT_INITIALIZED;
    if (FAILED(result))
        qWarning().nospace() << "Unable to start capture client: " << result;
    return SUCCEEDED(result);
}

bool AudioDeviceWindowsCore::Dowork(bool ownThread)
{
    const ComApartmentScope apartment;
    const std::lock_guard lock(m_captureMutex);
    if (m_builtInAecUsed)
        DoBuildInCaptureThread();
    else if (ownThread)
        return true;
    else if (m_captureClient)
        DoCaptureThread();
    else
        return false;
    setLoopEnded();
    return true;
}

void AudioDeviceWindowsCore::Stop()
{
    const ComApartmentScope apartment;
    SetEvent(m_shutdownEvent.get());

    const std::lock_guard lock(m_endpointMutex);
    if (const HRESULT result = m_audioClient ? m_audioClient->Stop() : S_OK; FAILED(result))
        qWarning().nospace() << "Unable to stop audio client: " << result;
}

void AudioDeviceWindowsCore::Terminate()
{
    const ComApartmentScope apartment;
    SetEvent(m_shutdownEvent.get());

    const std::lock_guard lock(m_captureMutex);
    setEndpoint(nullptr);
    setStream(nullptr, nullptr);
}

void AudioDeviceWindowsCore::setEndpoint(ComPtr<IMMDevice> endpoint)
{
    const std::lock_guard lock(m_endpointMutex);
    m_endpoint = std::move(endpoint);
}

void AudioDeviceWindowsCore::setStream(ComPtr<IAudioClient> audioClient,
                                       ComPtr<IAudioCaptureClient> captureClient)
{
    // The old stream goes with the arguments, outside the lock: closing it waits for the system.
    const std::lock_guard lock(m_endpointMutex);
    std::swap(m_audioClient, audioClient);
    std::swap(m_captureClient, captureClient);
}

bool AudioDeviceWindowsCore::waitForShutdown(DWORD timeoutMs) const
{
    return WaitForSingleObject(m_shutdownEvent.get(), timeoutMs) != WAIT_TIMEOUT;
}

void AudioDeviceWindowsCore::_LogComError(HRESULT result)
{
    CoreAudio::logError("micphone", result);
}

int AudioDeviceWindowsCore::toStatus(HRESULT result)
{
    if (SUCCEEDED(result))
        return 0;
    _LogComError(result);
    return -1;
}
