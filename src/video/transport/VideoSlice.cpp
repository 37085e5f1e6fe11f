#include "video/transport/VideoSlice.h"

#include <QtEndian>

#include <algorithm>

namespace {

enum HeaderOffset { kSeqAt = 0, kCountAt = 4, kIndexAt = 6, kSliceSizeAt = 8, kPayloadLengthAt = 10 };

} // namespace

VideoSlice::VideoSlice(uint32_t seq, size_t frameLength)
    : m_seq(seq)
    , m_sliceSize(sliceSizeFor(frameLength))
{
}

std::optional<VideoSlice> VideoSlice::parse(std::span<const uint8_t> wire)
{
    if (wire.size() < kHeaderBytes)
        return std::nullopt;

    const auto count = qFromLittleEndian<uint16_t>(&wire[kCountAt]);
    const auto index = qFromLittleEndian<uint16_t>(&wire[kIndexAt]);
    const auto sliceSize = qFromLittleEndian<uint16_t>(&wire[kSliceSizeAt]);
    const auto length = qFromLittleEndian<uint16_t>(&wire[kPayloadLengthAt]);
    if (index >= count || length < 1 || length > sliceSize || kHeaderBytes + length > wire.size())
        return std::nullopt;

    VideoSlice slice(qFromLittleEndian<uint32_t>(&wire[kSeqAt]), 0);
    slice.m_sliceSize = sliceSize;
    slice.fill(count, index, wire.subspan(kHeaderBytes, length));
    return slice;
}

void VideoSlice::fill(uint16_t count, uint16_t index, std::span<const uint8_t> payload)
{
    m_tsCount = count;
    m_tsId = index;
    m_payload = payload;
}

std::vector<uint8_t> VideoSlice::toWire() const
{
    std::vector<uint8_t> wire(wireLength());
    qToLittleEndian(m_seq, &wire[kSeqAt]);
    qToLittleEndian(m_tsCount, &wire[kCountAt]);
    qToLittleEndian(m_tsId, &wire[kIndexAt]);
    qToLittleEndian(m_sliceSize, &wire[kSliceSizeAt]);
    qToLittleEndian(payloadLength(), &wire[kPayloadLengthAt]);
    std::ranges::copy(m_payload, wire.data() + kHeaderBytes);
    return wire;
}
