#include "platform/sound/CaptureQueue.h"

#include <algorithm>

CaptureQueue::CaptureQueue(const StreamFormat& format, int capacityFrames)
    : m_format(format)
    , m_ring(size_t(capacityFrames) * format.bytesPerFrame())
{
}

void CaptureQueue::push(const std::byte* data, size_t bytes)
{
    for (size_t done = 0; done < bytes;) {
        const std::span run = runAt(m_pushedBytes + done, bytes - done);
        if (data)
            std::copy_n(data + done, run.size(), run.begin());
        else
            std::ranges::fill(run, std::byte{0});
        done += run.size();
    }
    m_pushedBytes += bytes;

    if (m_pushedBytes - m_readBytes > m_ring.size()) {
        m_readBytes = m_pushedBytes - m_ring.size();
        m_hasOverflowed = true;
    }
}

void CaptureQueue::measure(int64_t position, int64_t timeUs)
{
    m_anchorPosition = position;
    m_anchorUs = timeUs;
}

CapturedBlock CaptureQueue::read(std::span<std::byte> into, int64_t nowUs)
{
    const int64_t first = framesOf(m_readBytes);
    CapturedBlock block;
    block.frames = int(std::min<int64_t>(available(), framesOf(into.size())));
    block.position = first;
    block.timeUs = std::min(m_anchorUs + m_format.durationUsOf(first - m_anchorPosition), nowUs);
    if (block.frames == 0)
        return block;

    const size_t bytes = size_t(block.frames) * m_format.bytesPerFrame();
    for (size_t done = 0; done < bytes;) {
        const std::span run = runAt(m_readBytes + done, bytes - done);
        std::ranges::copy(run, into.data() + done);
        done += run.size();
    }
    m_readBytes += bytes;
    block.followsGap = m_hasOverflowed;
    m_hasOverflowed = false;
    return block;
}

void CaptureQueue::discard()
{
    m_readBytes = m_pushedBytes;
    m_hasOverflowed = false;
}

std::span<std::byte> CaptureQueue::runAt(uint64_t offset, size_t bytes)
{
    const size_t start = offset % m_ring.size();
    return std::span(m_ring).subspan(start, std::min(bytes, m_ring.size() - start));
}
