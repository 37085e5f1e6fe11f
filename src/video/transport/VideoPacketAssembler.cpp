#include "video/transport/VideoPacketAssembler.h"

#include "video/transport/H264.h"

#include <algorithm>

size_t VideoPacketAssembler::footprintFor(const VideoSlice& slice)
{
    constexpr size_t kSenderSliceSize = VideoSlice::sliceSizeFor(0);
    constexpr size_t kStateBytes =
        2; // What the frame keeps of a slice, besides its payload, as a round figure.
    return slice.tsCount() * (std::max<size_t>(slice.sliceSize(), kSenderSliceSize) + kStateBytes);
}

size_t VideoPacketAssembler::footprint() const
{
    constexpr size_t kBitsPerByte = 8;
    return m_buffer.capacity() + m_pieces.capacity() * sizeof(Piece) + 2 * m_got.capacity() / kBitsPerByte;
}

VideoPacketAssembler::VideoPacketAssembler(uint32_t msgid, const VideoSlice& first)
    : m_firstMsgid(msgid - first.tsId())
    , m_seq(first.seq())
    , m_sliceSize(first.sliceSize())
    , m_got(first.tsCount())
    , m_asked(first.tsCount())
{
    addSlice(first);
}

VideoPacketAssembler::Result VideoPacketAssembler::addSlice(const VideoSlice& slice)
{
    const size_t index = slice.tsId();
    if (index >= m_got.size())
        return Result::Misfit;
    if (m_got[index])
        return m_asked[index] ? Result::AimedDuplicate : Result::Duplicate;
    // Slices of one size each end within the frame, as their index is below the count.
    if (slice.sliceSize() != m_sliceSize)
        return Result::Misfit;

    if (index == 0)
        m_fps = slice.payload().front();
    m_pieces.push_back({slice.tsId(), slice.payloadLength(), m_buffer.size()});
    m_buffer.insert(m_buffer.end(), slice.payload().begin(), slice.payload().end());
    ++m_receivedCount;
    m_got[index] = true;
    if (isComplete())
        putInOrder();
    return m_asked[index] ? Result::Aimed : Result::Stored;
}

void VideoPacketAssembler::putInOrder()
{
    if (!std::ranges::is_sorted(m_pieces, {}, &Piece::index)) {
        std::ranges::sort(m_pieces, {}, &Piece::index);
        std::vector<uint8_t> ordered;
        ordered.reserve(m_buffer.size());
        for (const Piece& piece : m_pieces)
            ordered.insert(ordered.end(), &m_buffer[piece.offset], &m_buffer[piece.offset] + piece.length);
        m_buffer = std::move(ordered);
    }
    m_pieces = {};
}

int VideoPacketAssembler::collectMissing(std::vector<unsigned int>& msgids)
{
    if (isComplete() || m_retransAsked)
        return 0;

    for (uint32_t index = 0; index < m_got.size(); ++index) {
        if (!m_got[index]) {
            m_asked[index] = true;
            msgids.push_back(m_firstMsgid + index);
        }
    }
    return missingCount();
}

bool VideoPacketAssembler::isKeyFrame() const
{
    return h264_is_key_frame(payload());
}

VideoPacket VideoPacketAssembler::packet() const
{
    VideoPacket vp(payload());
    if (vp.packet()->data && isKeyFrame())
        vp.packet()->flags |= AV_PKT_FLAG_KEY;
    return vp;
}
