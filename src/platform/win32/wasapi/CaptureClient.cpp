/*
 * Lends a capture stream's sound to a WASAPI client, one packet at a time. `GetBuffer` reads a
 * packet into a buffer that belongs to this object, and `ReleaseBuffer` with the full count uses
 * it up. Until then `GetNextPacketSize` reports the packet that is held, and afterwards what the
 * next read can give.
 */
#include "platform/win32/AudioClient.h"
#include "platform/win32/wasapi/Wasapi.h"

#include <algorithm>

namespace wasapi {
namespace {

class CaptureClient final : public ComObject<IAudioCaptureClient> {
public:
    CaptureClient(std::shared_ptr<CaptureStream> stream, const StreamFormat& format)
        : m_stream(std::move(stream))
        , m_format(format)
        , m_bytes(format.framesIn(kPeriodUs) * format.bytesPerFrame())
    {
    }

    HRESULT GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* devicePosition,
                      UINT64* counterPosition) override
    {
        if (!data || !frames || !flags)
            return E_POINTER;
        if (m_stream->isLost())
            return AUDCLNT_E_DEVICE_INVALIDATED;
        if (m_isLent)
            return AUDCLNT_E_OUT_OF_ORDER;

        // A packet that was released with 0 frames is still in `m_bytes` and is lent again.
        // Reading here would overwrite it and lose its sound.
        if (m_packet.frames == 0)
            m_packet = m_stream->read(m_bytes);
        *data = reinterpret_cast<BYTE*>(m_bytes.data());
        *frames = m_packet.frames;
        *flags = (m_packet.isSilent ? AUDCLNT_BUFFERFLAGS_SILENT : 0) |
                 (m_packet.followsGap ? AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY : 0);
        answer(devicePosition, m_packet.position);
        answer(counterPosition, m_packet.timeUs * kTicksPerUs);
        m_isLent = m_packet.frames > 0;
        return m_isLent ? S_OK : AUDCLNT_S_BUFFER_EMPTY;
    }

    HRESULT ReleaseBuffer(UINT32 frames) override
    {
        // Releasing 0 frames is allowed with nothing lent, as after AUDCLNT_S_BUFFER_EMPTY.
        if (frames > 0 && !m_isLent)
            return AUDCLNT_E_OUT_OF_ORDER;
        // A packet is used up whole or not at all: with 160 frames lent, releasing 80 is refused
        // and the loan goes on.
        if (frames > 0 && frames != static_cast<UINT32>(m_packet.frames))
            return AUDCLNT_E_INVALID_SIZE;
        if (frames > 0)
            m_packet = {};
        m_isLent = false;
        return S_OK;
    }

    HRESULT GetNextPacketSize(UINT32* frames) override
    {
        if (m_stream->isLost())
            return AUDCLNT_E_DEVICE_INVALIDATED;
        return answer(frames, m_packet.frames > 0 ? m_packet.frames : nextPacketFrames(*m_stream, m_format));
    }

private:
    const std::shared_ptr<CaptureStream> m_stream;
    const StreamFormat m_format;
    std::vector<std::byte> m_bytes;
    CapturedBlock m_packet; ///< What `m_bytes` holds until it is released.
    bool m_isLent = false;
};

} // namespace

UINT32 nextPacketFrames(const CaptureStream& stream, const StreamFormat& format)
{
    // At most one period, which is what the buffer of `CaptureClient` holds. With 480 frames to a
    // period and 1000 waiting, the answer is 480.
    return static_cast<UINT32>(std::min<int64_t>(stream.available(), format.framesIn(kPeriodUs)));
}

ComPtr<IUnknown> makeCaptureClient(std::shared_ptr<CaptureStream> stream, const StreamFormat& format)
{
    return make<CaptureClient>(std::move(stream), format);
}

} // namespace wasapi
