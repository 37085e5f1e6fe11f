#include "video/transport/VideoPacketAssembler.h"

#include "video/transport/H264.h"

#include <algorithm>

size_t VideoPacketAssembler::bufferSizeFor(const VideoSlice& slice)
{
    return static_cast<size_t>(slice.tsCount()) * slice.sliceSize();
}

VideoPacketAssembler::VideoPacketAssembler(uint32_t msgid, const VideoSlice& first)
    : m_firstMsgid(msgid - first.tsId())
    , m_seq(first.seq())
    , m_sliceSize(first.sliceSize())
    , m_slices(first.tsCount())
    , m_buffer(bufferSizeFor(first))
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
