// Capture through WASAPI.

#include "audio/devices/core/AudioDeviceWindowsCore.h"

#include "audio/devices/core/CapturePacket.h"
#include "audio/devices/core/CoreAudio.h"

#include <QDebug>

namespace {

/// With less, sound is lost whenever the send chain takes a little longer.
constexpr UINT32 kFewestBufferedChunks = 3;

} // namespace

ComPtr<IAudioClient> AudioDeviceWindowsCore::activateAudioClient(IMMDevice& endpoint)
{
    ComPtr<IAudioClient> client;
    if (const HRESULT result = CoreAudio::activate(endpoint, client); FAILED(result))
        qWarning().nospace() << "Unable to activate audio client: " << result;
    return client;
}

std::optional<UINT32> AudioDeviceWindowsCore::readBufferSize(IAudioClient& client)
{
    UINT32 frames = 0;
    if (const HRESULT result = client.GetBufferSize(&frames); FAILED(result)) {
        qWarning() << "Unable to get audio client buffer" << result;
        return std::nullopt;
    }
    return frames;
}

bool AudioDeviceWindowsCore::adoptStream(const ComPtr<IAudioClient>& client)
{
    ComPtr<IAudioCaptureClient> captureClient;
    if (const HRESULT result = client->GetService(IID_PPV_ARGS(captureClient.put())); FAILED(result)) {
        qWarning() << "Unable to  get new capture client" << result;
        return false;
    }
    setStream(client, captureClient);
    return true;
}

bool AudioDeviceWindowsCore::InitializeAudioEngine()
{
    const ComPtr<IAudioClient> client = activateAudioClient(*m_endpoint);
    if (!client)
        return false;
    const auto format = findCaptureFormat([&](SoundFormat offer) {
        return CoreAudio::askForFormat(*client, pcmWaveFormat(offer.sampleRate, offer.channels)).result ==
               S_OK;
    });
    if (!format)
        return false;

    const WAVEFORMATEX waveFormat = pcmWaveFormat(format->sampleRate, format->channels);
    constexpr DWORD kFlags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_NOPERSIST;
    HRESULT result =
        client->Initialize(AUDCLNT_SHAREMODE_SHARED, kFlags, kBufferDuration, 0, &waveFormat, nullptr);
    if (FAILED(result)) {
        qWarning("InitializeAudioEngine Unable to initialize audio client  0x%x", unsigned(result));
        return false;
    }
    m_format = *format;
    if (!checkBuffering(*client))
        return false;

    result = client->SetEventHandle(m_samplesReadyEvent.get());
    if (FAILED(result)) {
        qWarning() << "Unable to set ready event" << result;
        return false;
    }
    return adoptStream(client);
}

bool AudioDeviceWindowsCore::checkBuffering(IAudioClient& client)
{
    REFERENCE_TIME period = 0;
    client.GetDevicePeriod(&period, nullptr);
    qWarning("devPeriod is %d\n", static_cast<int>(period));

    const auto frames = readBufferSize(client);
    if (!frames)
        return false;
    qWarning("GetBufferSize is %d\n", static_cast<int>(*frames));

    if (period == 0 || *frames / m_format.chunkFrames() < kFewestBufferedChunks)
        MessageBoxW(nullptr, L"Capture audio has some problem. please contact ZAV", L"alert!", MB_OK);
    return true;
}

void AudioDeviceWindowsCore::DoCaptureThread()
{
    ChunkCutter<int16_t> cutter(m_format.chunkSamples());
    const std::array events{m_shutdownEvent.get(), m_samplesReadyEvent.get()};
    constexpr DWORD kSamplesReady = WAIT_OBJECT_0 + 1;

    while (WaitForMultipleObjects(events.size(), events.data(), FALSE, INFINITE) == kSamplesReady) {
        // One wake-up can stand for several packets. Any that were left would delay the voice for good.
        while (readPacket(cutter) && !waitForShutdown(0)) {
        }
    }
}

bool AudioDeviceWindowsCore::readPacket(ChunkCutter<int16_t>& cutter)
{
    CapturePacket packet;
    if (FAILED(packet.take(*m_captureClient)) || packet.frames == 0)
        return false;

    if (packet.isSilent())
        qWarning("This case should be seen?");
    else
        cutter.add(packet.samples<int16_t>(m_format.channels), [this](auto chunk) { deliver(chunk, 0, 0); });

    if (const HRESULT result = m_captureClient->ReleaseBuffer(packet.frames); FAILED(result))
        qWarning().nospace() << "Unable to release capture buffer: " << result;
    return true;
}
