#include "platform/sound/PlaybackClock.h"

#include <gmock/gmock.h>

using testing::FieldsAre;

namespace {

/// One frame a millisecond.
constexpr StreamFormat kFormat{1000, 1};
constexpr int64_t kMs = 1000;

} // namespace

TEST(PlaybackClock, RunsOnFromTheLastReportAndNeverGoesBack)
{
    PlaybackClock clock(kFormat);
    clock.write(160, 0);
    EXPECT_THAT(clock.position(50 * kMs), FieldsAre(160, 0, 0));

    clock.setRunning(true, 50 * kMs);
    clock.measure(130, 20 * kMs, 70 * kMs);
    EXPECT_THAT(clock.position(80 * kMs), FieldsAre(160, 40, 20));

    clock.measure(130, 20 * kMs, 80 * kMs);
    EXPECT_THAT(clock.position(85 * kMs), FieldsAre(160, 40, 20));

    clock.setRunning(false, 100 * kMs);
    EXPECT_THAT(clock.position(900 * kMs), FieldsAre(160, 50, 30));
}

TEST(PlaybackClock, PlaysOutTheTailButDoesNotCountAnUnderrun)
{
    PlaybackClock clock(kFormat);
    clock.setRunning(true, 0);
    clock.write(100, 0);
    // The device's latency is longer than the time between reports.
    for (int64_t timeUs = 100 * kMs; timeUs <= 1000 * kMs; timeUs += 50 * kMs)
        clock.measure(0, 80 * kMs, timeUs);
    EXPECT_THAT(clock.position(1000 * kMs), FieldsAre(100, 100, 100));

    clock.write(150, 1010 * kMs);
    EXPECT_THAT(clock.position(1010 * kMs), FieldsAre(250, 100, 100));
    EXPECT_THAT(clock.position(1110 * kMs), FieldsAre(250, 200, 120));
}

TEST(PlaybackClock, StandsStillWhenTheServerStopsReporting)
{
    // A writer that keeps the queue full, and one that lets it seem to run dry before it writes and starts
    // the stream again, as a wave device does.
    for (const int64_t lowestQueued : {160, 0}) {
        PlaybackClock clock(kFormat);
        clock.setRunning(true, 0);
        for (int64_t timeUs = 0; timeUs < 5000 * kMs; timeUs += 10 * kMs) {
            const PlaybackPosition position = clock.position(timeUs);
            if (const auto queued = int64_t(position.written - position.consumed); queued <= lowestQueued) {
                clock.write(160 - queued, timeUs);
                clock.setRunning(true, timeUs);
            }
        }
        EXPECT_LT(clock.position(5000 * kMs).consumed, 500U) << lowestQueued;
    }
}
