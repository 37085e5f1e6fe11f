/*
 * Fills one pending chunk from a capture stream's blocks, across as many reads as it takes, and
 * holds it until it is taken.
 */
#include "platform/win32/dsp/ChunkReader.h"

#include <algorithm>

ChunkReader::ChunkReader(std::unique_ptr<CaptureStream> stream)
    : m_stream(std::move(stream))
{
}

std::optional<int64_t> ChunkReader::nextTimeUs()
{
    while (m_frames < EchoRemover::kChunkFrames) {
        const std::span room = std::span(m_chunk).subspan(m_frames);
        const CapturedBlock block = m_stream->read(std::as_writable_bytes(room));
        if (block.frames == 0)
            return std::nullopt;
        if (block.isSilent)
            std::ranges::fill(room, 0);
        // Dates the chunk's start back from the newest block: with 40 frames already held, it lies
        // 2500 us before that block.
        m_timeUs = block.timeUs - EchoRemover::kFormat.durationUsOf(m_frames);
        m_frames += block.frames;
    }
    return m_timeUs;
}

EchoRemover::Chunk ChunkReader::take()
{
    m_frames = 0;
    return m_chunk;
}
