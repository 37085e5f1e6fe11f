/*
 * Drives the wave delay code with made-up counter values, so no device is needed. Each call stands
 * for one 480-frame chunk of 10 ms; the expected delay is the distance between frames counted by
 * the caller and the position the device reports, at 48 frames per ms. Calls on one object build
 * on each other, so their order within a test matters.
 */
#include "audio/devices/wave/WaveDelay.h"

#include "audio/devices/wave/CaptureStamper.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kChunk = 480;
constexpr uint32_t kFramesPerMs = 48;

uint32_t wrapped(uint64_t frames, int bits)
{
    return frames & ((uint64_t(1) << bits) - 1);
}

TEST(RecordingDelay, StaysTrueWhileTheDeviceCounterWraps)
{
    // The count starts 20 chunks short of the wrap. The position runs 35 ms, or 1680 frames,
    // ahead, so it wraps at the 17th chunk and the delivered count at the 20th.
    for (const int bits : {17, 27, 31, 32}) {
        const LogCapture log;
        uint64_t delivered = (uint64_t(1) << bits) - 20 * kChunk;
        RecordingDelay delay(kChunk, delivered);
        for (int chunk = 0; chunk < 40; ++chunk) {
            delivered += kChunk;
            ASSERT_EQ(delay.recordingDelayMs(wrapped(delivered + 35 * kFramesPerMs, bits)), 35)
                << bits << " bits, chunk " << chunk;
        }
        EXPECT_EQ(log.count(bits < 32 ? "WRAP 1" : "WRAP 2"), 1);
    }
}

TEST(RecordingDelay, StartsAfreshFromAPositionThatCannotBeTrue)
{
    // After the first call 1000 has become 1480, so position 1000 is impossible and the answer
    // falls back to 20. Counting then restarts at that position: the next call expects 1000 + 480,
    // and 336 frames more make 7 ms.
    const struct {
        uint32_t start;
        uint32_t position;
    } cases[] = {
        {1000, 1000},                                // Less than was delivered.
        {1000, 1000 + kChunk + 2001 * kFramesPerMs}, // More than the buffers hold.
        {UINT32_MAX - 100, 0},                       // Less than was delivered, across a wrap.
    };
    for (const auto& c : cases) {
        RecordingDelay delay(kChunk, c.start);
        EXPECT_EQ(delay.recordingDelayMs(c.position), 20);
        EXPECT_EQ(delay.recordingDelayMs(c.position + kChunk + 7 * kFramesPerMs), 7);
    }
}

TEST(RecordingDelay, KeepsCountingWhileThePositionIsUnknown)
{
    RecordingDelay delay(kChunk, 0);
    EXPECT_EQ(delay.recordingDelayMs(4 * kChunk), 30);
    // An unknown position repeats the last answer but still counts its chunk: 1920 - 3 * 480
    // leaves 480 frames, or 10 ms, for the next call.
    EXPECT_EQ(delay.recordingDelayMs(std::nullopt), 30);
    EXPECT_EQ(delay.recordingDelayMs(4 * kChunk), 10);
}

TEST(PlayoutDelayMeter, StaysTrueWhileEitherCounterWraps)
{
    for (const int bits : {17, 27, 31, 32}) {
        uint64_t written = (uint64_t(1) << bits) - 20 * kChunk;
        PlayoutDelayMeter meter;
        meter.addWritten(written);
        for (int chunk = 0; chunk < 60; ++chunk) {
            written += kChunk;
            meter.addWritten(kChunk);
            ASSERT_EQ(meter.delayMs(wrapped(written - 150 * kFramesPerMs, bits)), 150)
                << bits << " bits, chunk " << chunk;
        }
    }
}

TEST(PlayoutDelayMeter, SurvivesAPositionThatIsUnknownOrAhead)
{
    PlayoutDelayMeter meter;
    meter.addWritten(4800);
    EXPECT_EQ(meter.delayMs(2400), 50);
    EXPECT_EQ(meter.delayMs(std::nullopt), 50);
    EXPECT_EQ(meter.delayMs(4900), 0);
}

TEST(CaptureStamper, FollowsThePlayoutClockEveryFiveSecondsOnceItHasSettled)
{
    // The first number counts 10 ms chunks, the second elapsed ms: 1000 * 10 - 10500 gives -500.
    // At 1001 the offset is kept, at 1500 it is taken anew, and an all-zero reading drops it.
    const struct {
        PlayoutClock::Reading clock;
        int offsetMs;
    } steps[] = {
        {{500, 5200}, 0},     {{1000, 10500}, -500}, {{1001, 10900}, -500},
        {{1500, 14900}, 100}, {{3, 30}, 100},        {{0, 0}, 0},
    };
    CaptureStamper stamper;
    for (const auto& step : steps)
        EXPECT_EQ(stamper.timestampUs(90000, 3, step.clock), (89970 + step.offsetMs) * 1000)
            << step.clock.frames;
}

} // namespace
