#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// One piece of a frame buffer (the frame rate in one byte, then an H.264 access unit) as hosts carry it.
///
/// On the wire, little-endian and without gaps: `seq`, `tsCount`, `tsId`, `sliceSize`, the payload's length
/// in 16 bits, and the payload. A slice only points at its payload: the bytes must outlive it.
class VideoSlice {
public:
    static constexpr size_t kHeaderBytes = 12;

    /// An empty slice of frame `seq`, for `fill`.
    VideoSlice(uint32_t seq, size_t frameLength);

    /// Reads received bytes. Nothing when they are not a well-formed slice.
    static std::optional<VideoSlice> parse(std::span<const uint8_t> wire);

    /// The payload bytes in every slice but the last: with its header, one fits a datagram.
    static constexpr uint16_t sliceSizeFor(size_t /*frameLength*/) { return 1200; }

    void fill(uint16_t count, uint16_t index, std::span<const uint8_t> payload);
    std::vector<uint8_t> toWire() const;

    uint32_t seq() const { return m_seq; }
    uint16_t tsCount() const { return m_tsCount; }
    uint16_t tsId() const { return m_tsId; }
    uint16_t sliceSize() const { return m_sliceSize; }
    uint16_t payloadLength() const { return static_cast<uint16_t>(m_payload.size()); }
    std::span<const uint8_t> payload() const { return m_payload; }
    size_t wireLength() const { return kHeaderBytes + m_payload.size(); }

private:
    uint32_t m_seq;         ///< The number of the frame.
    uint16_t m_tsCount = 0; ///< How many slices the frame has.
    uint16_t m_tsId = 0;    ///< Which of them this is, from 0.
    uint16_t m_sliceSize;
    std::span<const uint8_t> m_payload;
};
