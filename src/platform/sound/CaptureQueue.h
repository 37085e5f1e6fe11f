#pragma once

#include "platform/sound/SoundStream.h"

#include <vector>

/// Holds the newest captured frames until they are read, and knows when each was captured. Not thread-safe.
class CaptureQueue {
public:
    CaptureQueue(const StreamFormat& format, int capacityFrames);

    /// Null stands for silence. The oldest frames make room.
    void push(const std::byte* data, size_t bytes);
    /// The frame at `position`, which need not have arrived yet, was captured at `timeUs`.
    void measure(int64_t position, int64_t timeUs);

    CapturedBlock read(std::span<std::byte> into, int64_t nowUs);
    void discard();

    int available() const { return int(position() - framesOf(m_readBytes)); }
    int64_t position() const { return framesOf(m_pushedBytes); }

private:
    int64_t framesOf(uint64_t bytes) const { return int64_t(bytes / m_format.bytesPerFrame()); }
    /// The part of the ring from the stream's byte `offset` on, up to `bytes` or the ring's end.
    std::span<std::byte> runAt(uint64_t offset, size_t bytes);

    const StreamFormat m_format;
    std::vector<std::byte> m_ring;
    uint64_t m_pushedBytes = 0;
    uint64_t m_readBytes = 0;
    bool m_hasOverflowed = false;
    int64_t m_anchorPosition = 0;
    int64_t m_anchorUs = 0;
};
