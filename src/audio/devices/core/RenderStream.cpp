/*
 * Opens a shared-mode Core Audio stream in the first 16-bit format that the endpoint accepts, and
 * feeds it one 10 ms chunk at a time. `open` negotiates and initializes, then `start` must succeed
 * before `fill` and `write` make sense, because it reads the buffer size and makes the resampler.
 * `write` copies or converts a chunk straight into the device's buffer and then renews the delay,
 * which begins as an estimate.
 */
#include "audio/devices/core/RenderStream.h"

#include "audio/devices/core/CoreAudio.h"
#include "audio/devices/core/Resampling.h"

#include <QDebug>

#include <cmath>

using CoreAudio::kTicksPerMs;

namespace {

// 1,600,000 ticks, room for sixteen 10 ms chunks. It is a request; the size that the engine really
// granted comes from GetBufferSize.
constexpr REFERENCE_TIME kBufferDuration = 160 * kTicksPerMs;
constexpr std::array kPreferredChannels{1, 2};

void logFormat(const char* heading, const WAVEFORMATEX& format)
{
    qInfo("%s", heading);
    qInfo("wFormatTag     : 0x%X (%u)", format.wFormatTag, format.wFormatTag);
    qInfo("nChannels      : %d", format.nChannels);
    qInfo("nSamplesPerSec : %d", static_cast<int>(format.nSamplesPerSec));
    qInfo("nAvgBytesPerSec: %d", static_cast<int>(format.nAvgBytesPerSec));
    qInfo("nBlockAlign    : %d", format.nBlockAlign);
    qInfo("wBitsPerSample : %d", format.wBitsPerSample);
    qInfo("cbSize         : %d", format.cbSize);
}

QString describe(const WAVEFORMATEX& format)
{
    return QString("nChannels=%1, nSamplesPerSec=%2").arg(format.nChannels).arg(format.nSamplesPerSec);
}

bool accepts(IAudioClient& client, const WAVEFORMATEX& format)
{
    const CoreAudio::FormatAnswer answer = CoreAudio::askForFormat(client, format);
    // SUCCEEDED would be wrong here: S_FALSE is a success code too, but means that only a similar
    // format would do.
    if (answer.result == S_OK)
        return true;
    const QString advice =
        answer.closestMatch ? "Closest match: " + describe(*answer.closestMatch) : "No closest match.";
    qInfo("%s is not supported. %s", qPrintable(describe(format)), qPrintable(advice));
    return false;
}

std::optional<SoundFormat> findFormat(IAudioClient& client)
{
    // The rate outweighs the channel count: stereo at an earlier rate is taken before mono at a
    // later one.
    for (const int rate : kPreferredSampleRates) {
        for (const int channels : kPreferredChannels) {
            if (accepts(client, pcmWaveFormat(rate, channels)))
                return SoundFormat{rate, channels};
        }
    }
    return std::nullopt;
}

HRESULT initialize(IAudioClient& client, SoundFormat format)
{
    const WAVEFORMATEX waveFormat = pcmWaveFormat(format.sampleRate, format.channels);
    logFormat("VoE selected this rendering format:", waveFormat);
    qInfo("Additional settings:");
    qInfo("_playAudioFrameSize: %d", format.blockAlign());
    qInfo("_playBlockSize     : %d", format.chunkFrames());
    qInfo("_playChannels      : %d", format.channels);
    return client.Initialize(AUDCLNT_SHAREMODE_SHARED, 0, kBufferDuration, 0, &waveFormat, nullptr);
}

} // namespace

int speakerStatus(HRESULT result)
{
    if (SUCCEEDED(result))
        return 0;
    CoreAudio::logError("speaker", result);
    return -1;
}

std::unique_ptr<RenderStream> RenderStream::open(IMMDevice& endpoint)
{
    ComPtr<IAudioClient> client;
    if (speakerStatus(CoreAudio::activate(endpoint, client)) != 0)
        return nullptr;
    // Asked for the log only. The stream's format comes from `findFormat`, so a failure here does
    // not stop the opening.
    if (const auto mixFormat = CoreAudio::mixFormat(*client))
        logFormat("Audio Engine's current rendering mix format:", *mixFormat);

    const auto format = findFormat(*client);
    // Finding no format is turned into an error code, so that both failures are logged and left
    // the same way. Past this block `format` has a value.
    if (const HRESULT result = format ? initialize(*client, *format) : AUDCLNT_E_UNSUPPORTED_FORMAT;
        FAILED(result)) {
        qWarning("InitPlayout IAudioClient::Initialize() failed:0x%x", unsigned(result));
        speakerStatus(result);
        return nullptr;
    }
    if (UINT32 frames = 0; SUCCEEDED(client->GetBufferSize(&frames)))
        qInfo("IAudioClient::GetBufferSize() => %u (<=> %u bytes)", frames, frames * format->blockAlign());

    ComPtr<IAudioRenderClient> renderClient;
    if (speakerStatus(client->GetService(IID_PPV_ARGS(renderClient.put()))) != 0)
        return nullptr;
    qInfo("render side is now initialized");
    return std::make_unique<RenderStream>(client, renderClient, *format);
}

RenderStream::RenderStream(ComPtr<IAudioClient> client, ComPtr<IAudioRenderClient> renderClient,
                           SoundFormat format)
    : m_client(std::move(client))
    , m_renderClient(std::move(renderClient))
    , m_format(format)
{
}

RenderStream::~RenderStream()
{
    // The destructor's body runs before the members are released, so the client is still there to
    // be stopped, whether or not `start` was ever called.
    m_client->Stop();
}

bool RenderStream::start()
{
    // `estimateDelay` and `fill` both work from this size, so it is read before anything else.
    if (const HRESULT result = m_client->GetBufferSize(&m_bufferFrames); FAILED(result)) {
        qWarning("fail to GetBufferSize");
        speakerStatus(result);
        return false;
    }
    qInfo("[REND] size of buffer       : %u", m_bufferFrames);
    estimateDelay();

    if (FAILED(m_client->GetService(IID_PPV_ARGS(m_clock.put()))))
        qWarning("failed to get IAudioClock interface from the IAudioClient");
    // A resampler left by an earlier `start` that failed further down is kept.
    if (m_format != kPlayoutFormat && !m_resampler) {
        m_resampler = openResampler({kPlayoutFormat}, {m_format}, "_out_record_swr_ctx");
        if (!m_resampler)
            return false;
    }

    if (const HRESULT result = m_client->Start(); FAILED(result)) {
        qWarning("fail to output start");
        speakerStatus(result);
        return false;
    }
    m_isPlaying = true;
    qInfo("rendering audio stream has now started...");
    return true;
}

void RenderStream::estimateDelay()
{
    // The zeros matter, because the results of the two calls are not checked: a value that is not
    // delivered adds nothing to the estimate.
    REFERENCE_TIME latency = 0;
    REFERENCE_TIME period = 0;
    m_client->GetStreamLatency(&latency);
    m_client->GetDevicePeriod(&period, nullptr);
    qInfo("[REND] max stream latency   : %u (%3.2f ms)", unsigned(latency), double(latency) / kTicksPerMs);
    qInfo("[REND] device period        : %u (%3.2f ms)", unsigned(period), double(period) / kTicksPerMs);

    // The integer division comes first, so only whole chunks of the buffer count. At 48000 Hz a
    // chunk is 480 frames: with no latency, a period of 100,000 ticks and a buffer of 1056 frames,
    // this gives 10 + 2 * 10 = 30 ms.
    m_delayMs =
        int((latency + period) / kTicksPerMs) + int(m_bufferFrames) / m_format.chunkFrames() * kChunkMs;
    qInfo("[REND] initial delay        : %u", unsigned(m_delayMs));
    qInfo("[REND] endpointBufferSizeMS : %3.2f", double(m_bufferFrames) / m_format.chunkFrames() * kChunkMs);
}

// The counts are filled in even when the call fails, so `result` must be looked at before they are
// used. Both round down, so a partly free chunk counts as neither queued nor idle.
RenderStream::Fill RenderStream::fill() const
{
    UINT32 padding = 0;
    const HRESULT result = m_client->GetCurrentPadding(&padding);
    // The subtraction is unsigned; without the limit, a padding above the buffer size would wrap
    // round to an enormous room.
    const UINT32 room = m_bufferFrames - std::min(padding, m_bufferFrames);
    // In frames, not samples: a stereo endpoint holds as many 10 ms chunks as a mono one.
    return {result, int(padding) / m_format.chunkFrames(), int(room) / m_format.chunkFrames()};
}

bool RenderStream::write(const PlayoutChunk& chunk)
{
    BYTE* data = nullptr;
    // Asks for exactly one chunk and fails if the buffer has less room than that, so `fill` should
    // have reported an idle block first. Once it succeeds, ReleaseBuffer must follow before the
    // next GetBuffer, so nothing in between may return.
    if (const HRESULT result = m_renderClient->GetBuffer(m_format.chunkFrames(), &data); FAILED(result)) {
        qWarning("fail to GetBuffer");
        speakerStatus(result);
        return false;
    }
    const std::span buffer(reinterpret_cast<int16_t*>(data), m_format.chunkSamples());
    if (m_resampler)
        convert(chunk, buffer);
    else
        std::ranges::copy(chunk, buffer.begin());

    if (FAILED(m_renderClient->ReleaseBuffer(m_format.chunkFrames(), 0))) {
        qWarning("fail to ReleaseBuffer");
        return false;
    }
    // Only frames that were handed over count. `measureDelay` compares this total with the
    // device's position, so it must cover every write since the start.
    m_writtenFrames += m_format.chunkFrames();
    measureDelay();
    return true;
}

void RenderStream::convert(const PlayoutChunk& chunk, std::span<int16_t> converted)
{
    // The room is given in frames of the device's format. Sound that does not fit stays inside the
    // resampler and comes out with a later chunk.
    const int frames = resample(*m_resampler, chunk.data(), kPlayoutFormat.chunkFrames(), converted.data(),
                                m_format.chunkFrames());
    if (frames == m_format.chunkFrames())
        return;
    qWarning() << "ZavAudioPcmRecorder:fail to call swr_convert to record, error" << frames;

    // The filter holds a little of the first chunk back. Silence goes in front, so that the sound runs on
    // into the next chunk without a gap.
    const auto sound = converted.first(std::max(frames, 0) * m_format.channels);
    // Source and target overlap, and the target lies further on, so the copy has to run from the
    // end. With 470 of 480 stereo frames, 940 samples move up by 20 and the first 20 become
    // silence. After an error `sound` is empty and the whole chunk is silent.
    const auto soundStart = std::copy_backward(sound.begin(), sound.end(), converted.end());
    std::fill(converted.begin(), soundStart, 0);
}

// The delay is the time written less the time played. 9600 frames at 48000 Hz are 0.2 s; a
// position of 57,600 at a frequency of 384,000 is 0.15 s, which leaves 50 ms.
void RenderStream::measureDelay()
{
    UINT64 position = 0;
    UINT64 frequency = 0;
    // Any failure keeps the last delay. The test for zero guards the division below.
    if (!m_clock || FAILED(m_clock->GetPosition(&position, nullptr)) ||
        FAILED(m_clock->GetFrequency(&frequency)) || frequency == 0)
        return;
    const double seconds =
        double(m_writtenFrames) / m_format.sampleRate - double(position) / double(frequency);
    m_delayMs = static_cast<int>(std::lround(seconds * 1000));
}
