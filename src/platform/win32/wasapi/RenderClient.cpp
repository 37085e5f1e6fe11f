/*
 * Carries a WASAPI client's sound to a playback stream and reports how far it has been played.
 * `GetBuffer` lends a buffer that belongs to the client object, and `ReleaseBuffer` copies the
 * filled part into the stream. `paddingFrames` tells how much is still queued, which limits the
 * size of a loan, while `AudioClock` reads its position from the same stream.
 */
#include "platform/win32/AudioClient.h"
#include "platform/win32/System.h"
#include "platform/win32/wasapi/Wasapi.h"

namespace wasapi {
namespace {

class RenderClient final : public ComObject<IAudioRenderClient> {
public:
    RenderClient(std::shared_ptr<PlaybackStream> stream, const StreamFormat& format, int capacityFrames)
        : m_stream(std::move(stream))
        , m_bytesPerFrame(format.bytesPerFrame())
        , m_capacityFrames(capacityFrames)
        , m_bytes(m_capacityFrames * m_bytesPerFrame)
    {
    }

    HRESULT GetBuffer(UINT32 frames, BYTE** data) override
    {
        if (!data)
            return E_POINTER;
        if (m_stream->isLost())
            return AUDCLNT_E_DEVICE_INVALIDATED;
        if (m_lentFrames > 0)
            return AUDCLNT_E_OUT_OF_ORDER;
        // What is queued and what is lent must fit the capacity together: with 960 frames in all
        // and 480 queued, 480 are lent and 481 refused.
        if (size_t{frames} + paddingFrames(*m_stream) > m_capacityFrames)
            return AUDCLNT_E_BUFFER_TOO_LARGE;

        // A request for 0 frames leaves no loan open, so another `GetBuffer` may follow without a
        // release.
        m_lentFrames = frames;
        *data = reinterpret_cast<BYTE*>(m_bytes.data());
        return S_OK;
    }

    HRESULT ReleaseBuffer(UINT32 frames, DWORD flags) override
    {
        if (flags != 0)
            return E_INVALIDARG;
        // Fewer frames than lent are fine: of 480, a client can release 200, and just the first
        // 200 are written. Releasing 481 is refused and the loan stays open.
        if (frames > m_lentFrames)
            return m_lentFrames == 0 ? AUDCLNT_E_OUT_OF_ORDER : AUDCLNT_E_INVALID_SIZE;

        // The loan ends even if the write fails, so the client is not left with a buffer to
        // return.
        m_lentFrames = 0;
        const bool isQueued = m_stream->write(std::span(m_bytes).first(frames * m_bytesPerFrame));
        return isQueued ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
    }

private:
    const std::shared_ptr<PlaybackStream> m_stream;
    const size_t m_bytesPerFrame;
    const size_t m_capacityFrames;
    std::vector<std::byte> m_bytes;
    UINT32 m_lentFrames = 0;
};

/// Counts in frames.
class AudioClock final : public ComObject<IAudioClock> {
public:
    AudioClock(std::shared_ptr<PlaybackStream> stream, const StreamFormat& format)
        : m_stream(std::move(stream))
        , m_sampleRate(format.sampleRate)
    {
    }

    // A position divided by this gives seconds: 72000 frames at 48000 Hz are 1.5 s.
    HRESULT GetFrequency(UINT64* frequency) override { return answer(frequency, m_sampleRate); }

    HRESULT GetPosition(UINT64* position, UINT64* counterPosition) override
    {
        if (m_stream->isLost())
            return AUDCLNT_E_DEVICE_INVALIDATED;
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        answer(counterPosition, now.QuadPart);
        return answer(position, m_stream->position().played);
    }

private:
    const std::shared_ptr<PlaybackStream> m_stream;
    const int m_sampleRate;
};

} // namespace

UINT32 paddingFrames(const PlaybackStream& stream)
{
    // Both counts come from one reading, so they belong to the same moment. With 1000 frames
    // written and 400 consumed, 600 are left.
    const PlaybackPosition position = stream.position();
    return static_cast<UINT32>(position.written - position.consumed);
}

ComPtr<IUnknown> makeRenderClient(std::shared_ptr<PlaybackStream> stream, const StreamFormat& format,
                                  int capacityFrames)
{
    return make<RenderClient>(std::move(stream), format, capacityFrames);
}

ComPtr<IUnknown> makeClock(std::shared_ptr<PlaybackStream> stream, const StreamFormat& format)
{
    return make<AudioClock>(std::move(stream), format);
}

} // namespace wasapi
