#include "audio/devices/core/AudioDeviceCoreSpeaker.h"

#include "audio/devices/core/ComApartmentScope.h"
#include "audio/devices/core/CoreAudio.h"
#include "audio/devices/core/RenderStream.h"

#include <QDebug>

AudioDeviceCoreSpeaker::AudioDeviceCoreSpeaker()
{
    const ComApartmentScope apartment;
    CoreAudio::createEnumerator(m_enumerator);
}

AudioDeviceCoreSpeaker::~AudioDeviceCoreSpeaker()
{
    const ComApartmentScope apartment;
    StopPlayout();
    m_enumerator.reset();
}

bool AudioDeviceCoreSpeaker::isReadyToOpen(const char* operation) const
{
    if (!m_enumerator)
        qWarning() << operation << "NULL == _ptrEnumerator";
    else if (m_deviceOut)
        qWarning() << operation << "_ptrDeviceOut != NULL";
    return m_enumerator && !m_deviceOut;
}

int AudioDeviceCoreSpeaker::InitSpeaker()
{
    const ComApartmentScope apartment;
    if (!isReadyToOpen("AudioDeviceCoreSpeaker::InitSpeaker"))
        return -1;

    ComPtr<IMMDevice> device;
    if (const HRESULT result = m_enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.put());
        FAILED(result)) {
        qWarning("failed to initialize the rendering enpoint device");
        return speakerStatus(result);
    }
    m_sessionVolume = openSessionVolume(*device);
    if (!m_sessionVolume)
        return -1;
    m_deviceOut = device;
    return 0;
}

int AudioDeviceCoreSpeaker::InitPlayout()
{
    const ComApartmentScope apartment;
    if (!isReadyToOpen("AudioDeviceCoreSpeaker::InitPlayout"))
        return -1;
    if (InitSpeaker() != 0) {
        qWarning("InitSpeaker() failed");
        return -1;
    }
    m_stream = RenderStream::open(*m_deviceOut);
    if (m_stream)
        return 0;
    StopPlayout();
    return -1;
}

int AudioDeviceCoreSpeaker::StartPlayout()
{
    const ComApartmentScope apartment;
    if (!m_stream) {
        qWarning("NULL==_ptrClientOut, can not startPlayout");
        return -1;
    }
    return m_stream->start() ? 0 : -1;
}

int AudioDeviceCoreSpeaker::StopPlayout()
{
    const ComApartmentScope apartment;
    m_stream.reset();
    m_sessionVolume.reset();
    m_deviceOut.reset();
    m_hasReportedStall = false;
    return 0;
}

int AudioDeviceCoreSpeaker::selectPlayOutDev(int index)
{
    StopPlayout();
    return openPlayer(index);
}

int AudioDeviceCoreSpeaker::ownedChunkCount()
{
    if (!m_stream)
        return 0;
    const ComApartmentScope apartment;
    const RenderStream::Fill fill = m_stream->fill();
    if (SUCCEEDED(fill.result))
        return fill.queuedBlocks;
    qWarning("fail to GetCurrentPadding");
    return speakerStatus(fill.result);
}

int AudioDeviceCoreSpeaker::idleChunkCount()
{
    if (!m_stream) {
        if (!std::exchange(m_hasReportedStall, true))
            qWarning("0==_ptrClientOut ");
        return 0;
    }
    const ComApartmentScope apartment;
    const RenderStream::Fill fill = m_stream->fill();
    if (SUCCEEDED(fill.result))
        return m_stream->isPlaying() ? fill.idleBlocks : 0;
    if (!std::exchange(m_hasReportedStall, true)) {
        qWarning("fail to GetCurrentPadding:0x%x", unsigned(fill.result));
        speakerStatus(fill.result);
    }
    return 0;
}

bool AudioDeviceCoreSpeaker::writePlayoutChunk(const PlayoutChunk& chunk)
{
    if (!m_stream || !m_stream->isPlaying()) {
        qWarning("The player is not started");
        return false;
    }
    const ComApartmentScope apartment;
    return m_stream->write(chunk);
}

int AudioDeviceCoreSpeaker::PlayoutDelay()
{
    return m_stream ? m_stream->delayMs() : 0;
}
