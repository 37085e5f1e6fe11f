#include "audio/devices/core/AudioWindowsCoreSndLoopBack.h"

#include "audio/devices/PlayoutClock.h"
#include "audio/devices/core/ComApartmentScope.h"
#include "audio/devices/core/CoreAudio.h"
#include "audio/devices/core/LoopbackConverter.h"
#include "core/Clock.h"

#include <QDebug>

namespace {

void describe(QDebug log, const WAVEFORMATEX& format)
{
    log << "wFormatTag:" << format.wFormatTag << "channels" << format.nChannels << "wBitsPerSample"
        << format.wBitsPerSample << "nSamplesPerSec" << format.nSamplesPerSec << "nBlockAlign"
        << format.nBlockAlign << "nAvgBytesPerSec" << format.nAvgBytesPerSec << "cbSize" << format.cbSize;
}

bool isRefused(IAudioClient& client, const WAVEFORMATEX& mixFormat)
{
    const CoreAudio::FormatAnswer answer = CoreAudio::askForFormat(client, mixFormat);
    if (answer.result == AUDCLNT_E_UNSUPPORTED_FORMAT)
        qWarning("The MixFormat is not support");
    else if (answer.closestMatch)
        describe(qWarning(), *answer.closestMatch);
    return answer.result == AUDCLNT_E_UNSUPPORTED_FORMAT || answer.result == S_FALSE;
}

} // namespace

AudioWindowsCoreSndLoopBack::AudioWindowsCoreSndLoopBack()
    : AudioDeviceWindowsCore(0, false)
{
}

AudioWindowsCoreSndLoopBack::~AudioWindowsCoreSndLoopBack()
{
    AudioWindowsCoreSndLoopBack::Terminate();
}

int AudioWindowsCoreSndLoopBack::Initialize(CaptureSink* owner, bool storeMode, int)
{
    const ComApartmentScope apartment;
    const std::lock_guard lock(m_captureMutex);
    m_owner = owner;
    m_storeMode = storeMode;

    const ComPtr<IAudioClient> client = openDefaultSpeaker();
    if (!client)
        return -1;
    const auto mixFormat = CoreAudio::mixFormat(*client);
    if (!mixFormat) {
        qWarning("Failed to call IsFormatSupported ");
        return -1;
    }
    describe(qInfo(), *mixFormat);
    return isRefused(*client, *mixFormat) ? kMixFormatRefused : openLoopback(client, *mixFormat);
}

ComPtr<IAudioClient> AudioWindowsCoreSndLoopBack::openDefaultSpeaker()
{
    ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoreAudio::createEnumerator(enumerator))) {
        qWarning("fail to call CoCreateInstance in loopback");
        return nullptr;
    }
    ComPtr<IMMDevice> speaker;
    if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, speaker.put()))) {
        qWarning("fail to call GetDefaultAudioEndpoint in loopback");
        return nullptr;
    }
    setEndpoint(speaker);
    return activateAudioClient(*speaker);
}

int AudioWindowsCoreSndLoopBack::openLoopback(const ComPtr<IAudioClient>& client,
                                              const WAVEFORMATEX& mixFormat)
{
    auto converter = LoopbackConverter::create(mixFormat);
    if (!converter)
        return kLoopbackRefused;

    constexpr DWORD kFlags = AUDCLNT_STREAMFLAGS_LOOPBACK | AUDCLNT_STREAMFLAGS_NOPERSIST;
    HRESULT result =
        client->Initialize(AUDCLNT_SHAREMODE_SHARED, kFlags, kBufferDuration, 0, &mixFormat, nullptr);
    if (FAILED(result)) {
        qWarning("Unable to Initialize 0x%x", unsigned(result));
        return kLoopbackRefused;
    }
    result = client->GetDevicePeriod(&m_devicePeriod, nullptr);
    if (FAILED(result)) {
        qWarning() << "Unable to get device period" << result;
        return -1;
    }
    if (!readBufferSize(*client) || !adoptStream(client))
        return -1;

    m_converter = std::move(converter);
    m_format = LoopbackConverter::kOutputFormat;
    return 0;
}

bool AudioWindowsCoreSndLoopBack::Start(bool ownThread)
{
    // The two locks are taken one after the other, never one inside the other: the loop holds the capture
    // lock while it hands on a chunk, and the owner may stop the device from there.
    if (hasThread() || !AudioDeviceWindowsCore::Start(ownThread))
        return false;
    const std::lock_guard lock(m_threadMutex);
    try {
        if (ownThread)
            m_thread = std::thread(&AudioWindowsCoreSndLoopBack::threadProc, this);
    } catch (const std::system_error&) {
        qWarning("Unable to create transport thread");
        return false;
    }
    return true;
}

bool AudioWindowsCoreSndLoopBack::hasThread()
{
    const std::lock_guard lock(m_threadMutex);
    return m_thread.joinable();
}

bool AudioWindowsCoreSndLoopBack::Dowork(bool ownThread)
{
    return ownThread || captureLoop();
}

void AudioWindowsCoreSndLoopBack::Stop()
{
    AudioDeviceWindowsCore::Stop();

    std::unique_lock lock(m_threadMutex);
    // A slot that the loop has called can't wait for the loop.
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    std::thread thread = std::move(m_thread);
    lock.unlock();
    thread.join();
}

void AudioWindowsCoreSndLoopBack::Terminate()
{
    AudioDeviceWindowsCore::Terminate();
    // The stream is closed by now: this only joins the thread.
    AudioWindowsCoreSndLoopBack::Stop();

    const std::lock_guard lock(m_captureMutex);
    m_converter.reset();
}

void AudioWindowsCoreSndLoopBack::threadProc()
{
    captureLoop();
}

bool AudioWindowsCoreSndLoopBack::captureLoop()
{
    const ComApartmentScope apartment;
    const std::lock_guard lock(m_captureMutex);
    if (!m_captureClient) {
        setLoopEnded();
        return false;
    }
    qWarning().nospace() << "_Samples: " << m_format.chunkFrames() << " _devPeriod: " << m_devicePeriod;

    while (!waitForShutdown(0) && poll()) {
    }

    qInfo("exit sound card capture loop");
    setLoopEnded();
    if (!waitForShutdown(0)) {
        qWarning("capture send except exit signal");
        emit aCaptureExcept();
    }
    return true;
}

bool AudioWindowsCoreSndLoopBack::poll()
{
    UINT32 frames = 0;
    if (const HRESULT result = m_captureClient->GetNextPacketSize(&frames); FAILED(result)) {
        qWarning().nospace() << "IAudioCaptureClient::GetNextPacketSize failed after " << m_totalFrames
                             << " frames: hr " << result;
        return false;
    }
    if (frames > 0)
        return readPacket();

    const auto periodMs = static_cast<int>(m_devicePeriod / CoreAudio::kTicksPerMs);
    waitForShutdown(periodMs > 0 ? periodMs : kChunkMs);
    return true;
}

bool AudioWindowsCoreSndLoopBack::readPacket()
{
    CapturePacket packet;
    if (const HRESULT result = packet.take(*m_captureClient); FAILED(result)) {
        qWarning().nospace() << "IAudioCaptureClient::GetBuffer failed after " << m_totalFrames
                             << " frames: hr " << result;
        return false;
    }
    checkFlags(packet.flags);
    if (packet.frames == 0) {
        qWarning("GetBuffer frames count = 0");
        return false;
    }
    if (m_totalFrames == 0)
        markStart(packet);
    m_totalFrames += packet.frames;

    m_converter->add(packet, [&](auto chunk, int backlogMs) { handOn(chunk, packet, backlogMs); });

    if (FAILED(m_captureClient->ReleaseBuffer(packet.frames))) {
        qWarning().nospace() << "IAudioCaptureClient::ReleaseBuffer flags to " << packet.flags
                             << " after frames: " << m_totalFrames;
        return false;
    }
    return true;
}

void AudioWindowsCoreSndLoopBack::checkFlags(DWORD flags) const
{
    if (flags == AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY) {
        qWarning("Probably spurious glitch reported on first packet, or two discontinuity errors occurred "
                 "before it read from the cached buffer");
    } else if (flags != 0 && flags != AUDCLNT_BUFFERFLAGS_SILENT) {
        qWarning().nospace() << "IAudioCaptureClient::unknown discontinuity GetBuffer set flags to " << flags
                             << " after frames: " << m_totalFrames;
    }
}

void AudioWindowsCoreSndLoopBack::markStart(const CapturePacket& packet)
{
    // The packet may have waited for this loop, and a whole recording would be out of step by that much.
    m_firstTimeUs = std::min(Clock::nowUs() - m_converter->durationUs(packet), packet.timeUs());
    emit sendFirstPktTime(m_firstTimeUs);
}

void AudioWindowsCoreSndLoopBack::handOn(std::span<const int16_t> chunk, const CapturePacket& packet,
                                         int backlogMs)
{
    if (!m_storeMode) {
        deliver(chunk, static_cast<int>((Clock::nowUs() - packet.timeUs()) / 1000) + backlogMs, 0);
        return;
    }
    deliver(chunk, 0, m_firstTimeUs + static_cast<int64_t>(m_storedChunks) * kChunkUs);
    ++m_storedChunks;
    PlayoutClock::instance().setPlayoutClock(m_storedChunks, Clock::nowMs() - m_firstTimeUs / 1000);
}
