/*
 * Picks the speaker's chunk for each time that the microphone asks about. Out of step, `isReady`
 * drops chunks that are too old and `take` accepts one within half a chunk of the time. Once in
 * step, chunks go out in sequence whatever their stamps say, until `watchDrift` ends it.
 */
#include "platform/win32/dsp/SpeakerReference.h"

#include <cstdlib>

namespace {

constexpr int64_t kHalfChunkUs = 5'000;
constexpr int64_t kToleranceUs = 20'000;
constexpr int kPatienceChunks = 50;

} // namespace

SpeakerReference::SpeakerReference(std::unique_ptr<CaptureStream> loopback)
    : m_reader(std::move(loopback))
{
}

bool SpeakerReference::isReady(int64_t timeUs)
{
    std::optional<int64_t> nextUs = nextHeardUs();
    if (nextUs)
        m_isStalled = false;
    for (; nextUs && !m_isInStep && *nextUs < timeUs - kHalfChunkUs; nextUs = nextHeardUs())
        m_reader.take();
    return nextUs || m_isStalled || isLost();
}

EchoRemover::Chunk SpeakerReference::take(int64_t timeUs)
{
    const std::optional<int64_t> nextUs = nextHeardUs();
    if (!nextUs) {
        m_isStalled = true;
        m_isInStep = false;
        return {};
    }
    // A chunk that is too early stays in the reader: asked for 100000 with 112000 next, this gives
    // silence.
    if (!m_isInStep && std::abs(*nextUs - timeUs) > kHalfChunkUs)
        return {};

    m_isInStep = true;
    watchDrift(*nextUs - timeUs);
    return m_reader.take();
}

std::optional<int64_t> SpeakerReference::nextHeardUs()
{
    const std::optional<int64_t> mixedUs = m_reader.nextTimeUs();
    return mixedUs ? std::optional(*mixedUs + m_reader.latencyUs()) : std::nullopt;
}

void SpeakerReference::watchDrift(int64_t errorUs)
{
    // One error within 20 ms clears the count, so it takes 50 bad chunks in a row, half a second,
    // to lose step.
    m_chunksOutOfStep = std::abs(errorUs) > kToleranceUs ? m_chunksOutOfStep + 1 : 0;
    if (m_chunksOutOfStep >= kPatienceChunks)
        m_isInStep = false;
}
