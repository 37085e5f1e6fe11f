// Capture through the voice-capture DSP, which opens the microphone and the speaker itself.

#include "audio/devices/core/AudioDeviceWindowsCore.h"

#include "audio/devices/core/ComApartmentScope.h"

#include <QDateTime>
#include <QDebug>

#include <cstring>

namespace {

constexpr DWORD kPollIntervalMs = 5;

/// The numbers by which the loop's complaints are known in the log.
enum Complaint { kOutputFailed = 1560, kOddChunk = 1591 };

void complain(Complaint complaint)
{
    qWarning() << "AudioDeviceWindowsCore::DoBuildInCaptureThread" << int{complaint};
}

/// Empties the buffer. What is missing from a short chunk is silence.
std::optional<VoiceChunk> takeChunk(IMediaBuffer& buffer)
{
    BYTE* data = nullptr;
    DWORD length = 0;
    buffer.GetBufferAndLength(&data, &length);
    if (length == 0)
        return std::nullopt;

    VoiceChunk chunk{};
    if (length != sizeof chunk) {
        complain(kOddChunk);
        qWarning("kSamplesProduced != static_cast<int>(_Samples)");
    }
    std::memcpy(chunk.data(), data, std::min<size_t>(length, sizeof chunk));
    buffer.SetLength(0);
    return chunk;
}

} // namespace

int AudioDeviceWindowsCore::setPropertyBool(IPropertyStore& properties, REFPROPERTYKEY key,
                                            VARIANT_BOOL value)
{
    PROPVARIANT variant;
    variant.vt = VT_BOOL;
    variant.boolVal = value;
    return toStatus(properties.SetValue(key, variant));
}

int AudioDeviceWindowsCore::setPropertyInt(IPropertyStore& properties, REFPROPERTYKEY key, LONG value)
{
    PROPVARIANT variant;
    variant.vt = VT_I4;
    variant.lVal = value;
    return toStatus(properties.SetValue(key, variant));
}

void AudioDeviceWindowsCore::createBuildInAec()
{
    toStatus(CoCreateInstance(CLSID_CWMAudioAEC, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(m_dmo.put())));
}

bool AudioDeviceWindowsCore::InitBuildInAec()
{
    if (SetBuildInAecProperties() != 0)
        return false;

    m_format = kVoiceFormat;
    WAVEFORMATEX format = pcmWaveFormat(m_format.sampleRate, m_format.channels);
    const DMO_MEDIA_TYPE type{MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, sizeof format,
                              reinterpret_cast<BYTE*>(&format)};
    if (toStatus(m_dmo->SetOutputType(0, &type, 0)) != 0 ||
        toStatus(m_dmo->AllocateStreamingResources()) != 0)
        return false;

    m_dmoBuffer = makeComObject<MediaBufferImpl>(m_format.chunkBytes());
    qInfo("Capture side is now initialized");
    return true;
}

void AudioDeviceWindowsCore::ResetBuildInAec()
{
    if (m_builtInAecUsed)
        SetBuildInAecProperties();
}

int AudioDeviceWindowsCore::SetBuildInAecProperties()
{
    const ComApartmentScope apartment;
    ComPtr<IPropertyStore> properties;
    const bool isSet = toStatus(m_dmo->QueryInterface(IID_PPV_ARGS(properties.put()))) == 0 &&
                       setPropertyInt(*properties, MFPKEY_WMAAECMA_SYSTEM_MODE, SINGLE_CHANNEL_AEC) == 0 &&
                       setPropertyBool(*properties, MFPKEY_WMAAECMA_DMO_SOURCE_MODE, VARIANT_TRUE) == 0 &&
                       setPropertyBool(*properties, MFPKEY_WMAAECMA_FEATURE_MODE, VARIANT_TRUE) == 0 &&
                       setPropertyBool(*properties, MFPKEY_WMAAECMA_MIC_GAIN_BOUNDER, VARIANT_FALSE) == 0 &&
                       setPropertyInt(*properties, MFPKEY_WMAAECMA_FEATR_NS, 0) == 0;
    return isSet ? pairBuildInAec(*properties) : -1;
}

int AudioDeviceWindowsCore::pairBuildInAec(IPropertyStore& properties)
{
    if (m_currentCaptureIndex == -1) {
        qWarning("-1 == _CurrentCaptureIndex");
        MessageBoxW(nullptr, L"current capture index is not good", L"alert!", MB_OK);
        return -1;
    }
    const auto renderIndex = _GetDefaultDeviceIndex(eRender, eConsole);
    if (!renderIndex) {
        qWarning("dmo: can not find your default audio output");
        return -1;
    }
    qInfo("Capture device index: %d, render device index: %d", m_currentCaptureIndex, *renderIndex);
    const LONG pair = *renderIndex << 16 | (m_currentCaptureIndex & 0xFFFF);
    return setPropertyInt(properties, MFPKEY_WMAAECMA_DEVICE_INDEXES, pair);
}

void AudioDeviceWindowsCore::DoBuildInCaptureThread()
{
    bool isWorking = true;
    while (isWorking && !waitForShutdown(kPollIntervalMs))
        isWorking = drainBuildInAec();

    if (isWorking)
        qWarning("Capturing thread is now terminated properly");
    else
        qWarning("kRecordingError message posted: capturing thread has ended, prematurely");
    qInfo("recording is stopped...................");
}

bool AudioDeviceWindowsCore::drainBuildInAec()
{
    DMO_OUTPUT_DATA_BUFFER output;
    do {
        output = {m_dmoBuffer.get(), 0};
        DWORD status = 0;
        if (toStatus(m_dmo->ProcessOutput(0, 1, &output, &status)) != 0) {
            complain(kOutputFailed);
            return false;
        }
        if (const auto chunk = takeChunk(*m_dmoBuffer))
            deliver(*chunk, 0, QDateTime::currentMSecsSinceEpoch() * 1000);
    } while ((output.dwStatus & DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE) && !waitForShutdown(0));
    return true;
}
