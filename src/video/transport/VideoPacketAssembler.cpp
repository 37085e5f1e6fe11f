#include "video/transport/VideoPacketAssembler.h"

#include "video/transport/H264.h"

#include <algorithm>

size_t VideoPacketAssembler::footprintOf(size_t tsCount, size_t sliceSize)
{
    constexpr size_t kSenderSliceSize = VideoSlice::sliceSizeFor(0);
    return tsCount * (std::max(sliceSize, kSenderSliceSize) + sizeof(SliceState));
}

size_t VideoPacketAssembler::footprintFor(const VideoSlice& slice)
{
    return footprintOf(slice.tsCount(), slice.sliceSize());
}

size_t VideoPacketAssembler::footprint() const
{
    return footprintOf(m_slices.size(), m_sliceSize);
}

VideoPacketAssembler::VideoPacketAssembler(uint32_t msgid, const VideoSlice& first)
    : m_firstMsgid(msgid - first.tsId())
    , m_seq(first.seq())
    , m_sliceSize(first.sliceSize())
    , m_slices(first.tsCount())
    , m_buffer(static_cast<size_t>(first.tsCount()) * first.sliceSize())
{
    addSlice(first);
}

VideoPacketAssembler::Result VideoPacketAssembler::addSlice(const VideoSlice& slice)
{
    if (slice.tsId() >= m_slices.size())
        return Result::Misfit;

    SliceState& state = m_slices[slice.tsId()];
    if (state.got)
        return state.asked ? Result::AimedDuplicate : Result::Duplicate;

    const size_t offset = slice.tsId() * m_sliceSize;
    if (slice.sliceSize() != m_sliceSize || offset + slice.payloadLength() > m_buffer.size())
        return Result::Misfit;

    std::ranges::copy(slice.payload(), &m_buffer[offset]);
    m_bytes += slice.payloadLength();
    ++m_receivedCount;
    state.got = true;
    return state.asked ? Result::Aimed : Result::Stored;
}

int VideoPacketAssembler::collectMissing(std::vector<unsigned int>& msgids)
{
    if (isComplete() || m_retransAsked)
        return 0;

    for (uint32_t index = 0; index < m_slices.size(); ++index) {
        if (!m_slices[index].got) {
            m_slices[index].asked = true;
            msgids.push_back(m_firstMsgid + index);
        }
    }
    return missingCount();
}

bool VideoPacketAssembler::isKeyFrame() const
{
    return h264_is_key_frame(payload());
}
