#pragma once

#include "platform/win32/dsp/EchoRemover.h"

#include <optional>

/// Cuts what a capture stream gives into the echo remover's chunks. Belongs to one thread.
class ChunkReader {
public:
    explicit ChunkReader(std::unique_ptr<CaptureStream> stream);

    bool isLost() const { return m_stream->isLost(); }
    int64_t latencyUs() const { return m_stream->latencyUs(); }

    /// When the next chunk began, once it is complete.
    std::optional<int64_t> nextTimeUs();
    /// Only after `nextTimeUs` has found a chunk.
    EchoRemover::Chunk take();

    /// The frames that wait behind the next chunk.
    int backlogFrames() const { return m_stream->available(); }

private:
    std::unique_ptr<CaptureStream> m_stream;
    EchoRemover::Chunk m_chunk{};
    int m_frames = 0;
    int64_t m_timeUs = 0;
};
