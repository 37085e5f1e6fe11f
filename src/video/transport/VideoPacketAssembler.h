#pragma once

#include "video/transport/VideoSlice.h"

#include <cstdint>
#include <span>
#include <vector>

/// One frame that is being rebuilt from its slices, in whatever order they come.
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

    /// What the slice's frame costs, in bytes: its buffer and the state of each slice. Each slice counts as
    /// at least as large as our own senders make them, or a peer that claims slices of a byte would get a
    /// frame of 65,535, each of them a message id to ask for again.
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
    int tsCount() const { return static_cast<int>(m_slices.size()); }
    int receivedCount() const { return m_receivedCount; }
    int missingCount() const { return tsCount() - m_receivedCount; }
    bool isComplete() const { return missingCount() == 0; }
    size_t footprint() const;

    /// The sender's frame rate, which comes with the first slice.
    bool hasFps() const { return m_slices.front().got; }
    int fps() const { return m_buffer.front(); }

    /// The access unit of a complete frame.
    int payloadSize() const { return static_cast<int>(m_bytes) - 1; }
    std::span<const uint8_t> payload() const { return std::span(m_buffer).subspan(1, payloadSize()); }
    bool isKeyFrame() const;

private:
    static size_t footprintOf(size_t tsCount, size_t sliceSize);

    struct SliceState {
        bool got = false;
        bool asked = false;
    };

    uint32_t m_firstMsgid; ///< The host numbers a frame's slices consecutively from this.
    uint32_t m_seq;
    size_t m_sliceSize;
    std::vector<SliceState> m_slices;
    std::vector<uint8_t> m_buffer;
    int m_receivedCount = 0;
    size_t m_bytes = 0; ///< Payload bytes stored so far.
    bool m_retransAsked = false;
};
