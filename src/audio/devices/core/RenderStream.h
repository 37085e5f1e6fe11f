#pragma once

#include "audio/devices/SoundFormat.h"
#include "core/FFmpeg.h"
#include "platform/win32.h"

/// The stream of an open Core Audio speaker, in the best format that the endpoint takes. It converts the
/// playout's chunks to that format, and measures their delay. Belongs to the playout thread.
class RenderStream {
public:
    /// Null, once logged, on any failure.
    static std::unique_ptr<RenderStream> open(IMMDevice& endpoint);

    RenderStream(ComPtr<IAudioClient> client, ComPtr<IAudioRenderClient> renderClient, SoundFormat format);
    ~RenderStream();
    Q_DISABLE_COPY_MOVE(RenderStream)

    bool start();
    bool isPlaying() const { return m_isPlaying; }

    /// In 10 ms chunks of the device's format, whatever its channels.
    struct Fill {
        HRESULT result = S_OK;
        int queuedBlocks = 0;
        int idleBlocks = 0;
    };
    Fill fill() const;

    bool write(const PlayoutChunk& chunk);
    int delayMs() const { return m_delayMs; }

private:
    void estimateDelay();
    void measureDelay();
    void convert(const PlayoutChunk& chunk, std::span<int16_t> converted);

    const ComPtr<IAudioClient> m_client;
    const ComPtr<IAudioRenderClient> m_renderClient;
    const SoundFormat m_format;

    // Set by `start`.
    ComPtr<IAudioClock> m_clock; ///< Without one the delay stays at its estimate.
    ff::Resampler m_resampler;   ///< Null when the device takes the playout format.
    UINT32 m_bufferFrames = 0;
    bool m_isPlaying = false;

    uint64_t m_writtenFrames = 0;
    int m_delayMs = 0;
};

/// 0, or -1 once the failure is logged as the speaker's.
int speakerStatus(HRESULT result);
