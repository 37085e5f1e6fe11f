/*
 * Turns a device's frame counter into a delay in milliseconds, by comparing it with the engine's
 * own count of frames read or written. Unsigned 32-bit arithmetic copes with a counter that wraps
 * at full width. A narrower counter shows up as a jump back, and its presumed range is then
 * subtracted from the engine's count. Each measurement is checked against the previous position,
 * so positions must be passed in the order they were read.
 */
#include "audio/devices/wave/WaveDelay.h"

#include "audio/devices/SoundFormat.h"

#include <QDebug>

#include <bit>

namespace {

constexpr int32_t kWrapJumpFrames = 64000;
constexpr uint32_t kJustWrappedFrames = 96000;
constexpr uint32_t kUpperHalf = 1U << 31;
constexpr int kMaxWrapCorrections = 200;
constexpr int kMaxRecordingDelayMs = 2000;
constexpr int kUsualRecordingDelayMs = 20;

/// Right across a wrap of all 32 bits.
int32_t framesAhead(uint32_t count, uint32_t other)
{
    // A count of 5 against 4294967291 gives 10. This holds while the true distance is below half
    // the 32-bit range.
    return static_cast<int32_t>(count - other);
}

// A 16-bit wrap from 65500 to 400 gives 65100 and counts as a jump. A full-width wrap from
// 4294967000 to 500 gives -796 and does not.
bool hasJumpedBack(uint32_t position, uint32_t lastPosition)
{
    return framesAhead(lastPosition, position) > kWrapJumpFrames;
}

/// The width of a counter that wrapped soon after it showed `lastPosition`, if that is a narrow one.
std::optional<int> narrowCounterBits(uint32_t lastPosition)
{
    // Subtracting 1 lets 65536 count as 16 bits, like 65500. A last position of 0 comes out as 32
    // bits and is turned down.
    const int bits = static_cast<int>(std::bit_width(lastPosition - 1));
    return bits >= 16 && bits < 32 ? std::optional(bits) : std::nullopt;
}

} // namespace

RecordingDelay::RecordingDelay(int chunkFrames, uint32_t startPosition)
    : m_chunkFrames(chunkFrames)
    , m_readSamples(startPosition)
    , m_lastPosition(startPosition)
{
}

int RecordingDelay::recordingDelayMs(std::optional<uint32_t> position)
{
    // Counted even without a position, because the chunk has been delivered all the same and the
    // next measurement relies on it.
    m_readSamples += m_chunkFrames;
    if (!position)
        return m_delayMs;

    if (hasJumpedBack(*position, m_lastPosition))
        followNarrowCounter(*position);
    const bool acrossWrap = m_wrapCounter <= kMaxWrapCorrections && isAcrossWrap(*position);
    m_lastPosition = *position;

    m_delayMs = framesAhead(*position, m_readSamples) / (m_chunkFrames / kChunkMs);
    // A result out of range, or too many wrap corrections in a row, sets the engine's count to the
    // device's position and reports the usual delay in place of the measured one.
    if (m_delayMs < 0 || m_delayMs > kMaxRecordingDelayMs || m_wrapCounter > kMaxWrapCorrections) {
        qWarning("msec_read error (res %d wrapCounter %d)", m_delayMs, m_wrapCounter);
        m_readSamples = *position;
        m_delayMs = kUsualRecordingDelayMs;
    }
    m_wrapCounter = acrossWrap ? m_wrapCounter + 1 : 0;
    return m_delayMs;
}

void RecordingDelay::followNarrowCounter(uint32_t position)
{
    qWarning("WRAP 1 (recDifference =%d)", framesAhead(m_lastPosition, position));
    if (const auto bits = narrowCounterBits(m_lastPosition)) {
        // With a count of 65020 and a move from 65500 to 400, the count becomes -516 when seen as
        // signed, which puts the device 916 frames ahead.
        m_readSamples -= 1U << *bits;
        ++m_wrapCounter;
    } else {
        qWarning("AEC (_rec_samples_old %d recSamples %d)", m_lastPosition, position);
    }
}

// Corrects nothing. It only tells the caller whether to continue the run of corrections or start
// it again from 0.
bool RecordingDelay::isAcrossWrap(uint32_t position) const
{
    if (position >= kJustWrappedFrames)
        return false;
    if (m_lastPosition > kUpperHalf) {
        qWarning("WRAP 2 (_rec_samples_old %d recSamples %d)", m_lastPosition, position);
        return true;
    }
    if (m_readSamples > kUpperHalf) {
        qWarning("WRAP 3 (readSamples %d recSamples %d)", m_readSamples, position);
        return true;
    }
    return false;
}

int PlayoutDelayMeter::delayMs(std::optional<uint32_t> position)
{
    if (!position)
        return m_delayMs;

    // Has to precede the lines below, since it needs the old position and may lower the written
    // count. For 66896 written and a move from 65500 to 400, it leaves 1360, which is 960 frames
    // ahead.
    followWrap(*position);
    m_lastWritten = m_writtenSamples;
    m_lastPosition = *position;

    constexpr int kFramesPerMs = kPlayoutFormat.sampleRate / 1000;
    // A device that is ahead of the written count gives 0, and the count stays as it is.
    m_delayMs = std::max(0, framesAhead(m_writtenSamples, *position)) / kFramesPerMs;
    return m_delayMs;
}

void PlayoutDelayMeter::followWrap(uint32_t position)
{
    if (hasJumpedBack(position, m_lastPosition)) {
        if (const auto bits = narrowCounterBits(m_lastPosition)) {
            qWarning("msecleft() => wrap around occured: %d bits used by sound card)", *bits);
            m_writtenSamples -= 1U << *bits;
        }
    } else if (m_writtenSamples < kJustWrappedFrames) {
        if (m_lastWritten > kUpperHalf)
            qInfo("  msecleft() (wrap around occured after having used all 32 bits)");
        else if (position > kUpperHalf)
            qInfo("  msecleft() (wrap around occured: correction of output is done)");
    }
}
