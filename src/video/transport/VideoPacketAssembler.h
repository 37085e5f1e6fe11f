#pragma once

#include "video/VideoPacket.h"
#include "video/transport/VideoSlice.h"

#include <cstdint>
#include <span>
#include <vector>

/// One frame that is being rebuilt from its slices, in whatever order they come.
///
/// It holds only what has arrived: a slice's header names the size of its frame, and a peer could claim
/// megabytes with a slice of a few bytes. The payloads wait in order of arrival and are put in order of their
/// index once the last one is there.
class VideoPacketAssembler {
public:
    enum class Result {
        Misfit = -1,
        Stored = 0,
        Duplicate = 1,
        Aimed = 2,         ///< Stored, after it had been asked for again.
        AimedDuplicate = 3 ///< Asked for again, and already here.
    };

    /// Far above any real frame, yet room for 6,978 slices of our own senders. A slice's header alone could
    /// ask for 4 GiB.
    static constexpr size_t kMaxFootprintBytes = 8 << 20;

    /// What the slice's frame would cost once complete, in bytes. Each slice counts as at least as large as
    /// our own senders make them, or a peer that claims slices of a byte would get a frame of 65,535, each
    /// of them a message id to ask for again.
    static size_t footprintFor(const VideoSlice& slice);

    /// Begins with whichever slice arrives first, which fixes the frame's slice count and slice size.
    VideoPacketAssembler(uint32_t msgid, const VideoSlice& first);

    Result addSlice(const VideoSlice& slice);

    /// Appends the message ids of the missing slices, unless the frame has been asked for already.
    /// Returns how many it appended.
    int collectMissing(std::vector<unsigned int>& msgids);
    void markRetransAsked() { m_retransAsked = true; }
    bool isRetransAsked() const { return m_retransAsked; }

    uint32_t seq() const { return m_seq; }
    int tsCount() const { return static_cast<int>(m_got.size()); }
    int receivedCount() const { return m_receivedCount; }
    int missingCount() const { return tsCount() - m_receivedCount; }
    bool isComplete() const { return missingCount() == 0; }

    /// The bytes that the frame holds now.
    size_t footprint() const;

    /// The sender's frame rate, which comes with the first slice.
    bool hasFps() const { return m_got.front(); }
    int fps() const { return m_fps; }

    /// The access unit of a complete frame.
    int payloadSize() const { return static_cast<int>(m_buffer.size()) - 1; }
    std::span<const uint8_t> payload() const { return std::span(m_buffer).subspan(1); }
    bool isKeyFrame() const;

    /// The access unit of a complete frame as a decoder takes it: flagged as a key frame where it is one, so
    /// that a decoder that had to skip knows where to resume. Empty when memory is short.
    VideoPacket packet() const;

private:
    /// Where a slice's payload waits in `m_buffer` until the frame is complete.
    struct Piece {
        uint16_t index;
        uint16_t length;
        size_t offset;
    };

    void putInOrder();

    uint32_t m_firstMsgid; ///< The host numbers a frame's slices consecutively from this.
    uint32_t m_seq;
    size_t m_sliceSize;
    std::vector<bool> m_got;       ///< By slice index.
    std::vector<bool> m_asked;     ///< By slice index: named in a request for retransmission.
    std::vector<Piece> m_pieces;   ///< In order of arrival; emptied once the frame is complete.
    std::vector<uint8_t> m_buffer; ///< The payloads; the frame buffer once the frame is complete.
    int m_receivedCount = 0;
    uint8_t m_fps = 0;
    bool m_retransAsked = false;
};
