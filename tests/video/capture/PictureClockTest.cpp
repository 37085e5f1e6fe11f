#include "video/capture/PictureClock.h"

#include <gmock/gmock.h>

#include <cmath>
#include <random>

namespace {

constexpr int64_t kBootUs = 5'000'000'000;

int64_t atPicture(double number)
{
    return kBootUs + std::llround(number * 1e6 / 15);
}

} // namespace

TEST(PictureClock, StampsAreTimesAndNotCounts)
{
    // When a picture was taken, in pictures, and its stamp.
    const std::vector<std::pair<double, std::optional<int64_t>>> pictures{
        {0, 0}, {1.3, 1}, {1.9, 2}, {2.1, std::nullopt}, {3.55, 3}, {4, 4}, {34.2, 34}, {35, 35}};
    PictureClock clock;
    for (const auto& [time, stamp] : pictures)
        EXPECT_EQ(clock.stamp(atPicture(time), {}), stamp) << time;

    for (int paused = 36; paused < 100; ++paused)
        clock.skipTo(atPicture(paused));
    EXPECT_EQ(clock.stamp(atPicture(100), {}), 36);
}

TEST(PictureClock, StaysWithinAPictureOfTheSoundForAnHour)
{
    for (const double pace : {0.999, 1.0, 1.001}) {
        PictureClock clock;
        std::minstd_rand random(1);
        int64_t last = -1;
        int irregular = 0;
        for (int picture = 0; picture < 15 * 3600; ++picture) {
            const double seconds = picture / 15.0;
            const auto burst = random() % 4;
            const PlayoutClock::Reading sound{static_cast<uint64_t>(seconds * pace * 100) + burst,
                                              static_cast<uint64_t>(seconds * 1000)};
            const auto stamp = clock.stamp(atPicture(picture), sound);
            irregular += stamp != last + 1;
            if (!stamp)
                continue;
            ASSERT_GT(*stamp, std::exchange(last, *stamp));
            ASSERT_NEAR(*stamp, picture * pace, 1.2) << pace;
        }
        EXPECT_LT(irregular, 60) << "0.1 % of an hour is 54 pictures to drop or skip";
    }
}

TEST(PictureClock, IgnoresAClockThatIsStaleOrHasJustStarted)
{
    // Left from a recording whose sound ran 2 s ahead; then restarted, with a first burst of half a second.
    PictureClock clock;
    for (uint64_t picture = 0; picture < 600; ++picture) {
        const uint64_t elapsedMs = (picture - 30) * 1000 / 15;
        const auto sound = picture < 30
                               ? PlayoutClock::Reading{360'200, 3'600'000}
                               : PlayoutClock::Reading{elapsedMs / 10 + (picture > 31) * 50, elapsedMs};
        ASSERT_EQ(clock.stamp(atPicture(picture), sound), picture);
    }
}

TEST(PictureClock, GoesOnWithoutAGapAfterTheProcessStoodStill)
{
    // The sound's clock runs 10 ms a chunk, and counts in chunks the time that it ran; a process that is
    // stopped for 10.5 s runs neither. Its first picture after comes before or after the sound's next chunk.
    constexpr int kFrozenPictures = 10'500 * 15 / 1000;
    for (const bool soundComesFirst : {true, false}) {
        SCOPED_TRACE(soundComesFirst);
        PictureClock clock;
        const auto soundAt = [](int picture, int frozen) {
            const uint64_t elapsedMs = picture * 1000ULL / 15;
            return PlayoutClock::Reading{(elapsedMs - frozen * 1000ULL / 15) / 10, elapsedMs};
        };
        int64_t stamp = 0;
        for (int picture = 0; picture < 60; ++picture)
            stamp = clock.stamp(atPicture(picture), soundAt(picture, 0)).value();

        int first = 60 + kFrozenPictures;
        if (!soundComesFirst) {
            // The sound's clock ran a little between the last picture and the standstill.
            EXPECT_EQ(clock.stamp(atPicture(first), soundAt(60, 0)), std::nullopt);
            ++first;
        }
        int stamped = 0;
        for (int picture = first; picture < first + 60; ++picture) {
            const std::optional<int64_t> next =
                clock.stamp(atPicture(picture), soundAt(picture, kFrozenPictures));
            if (!next)
                continue;
            EXPECT_LE(*next, stamp + 2) << picture;
            stamp = *next;
            ++stamped;
        }
        EXPECT_GE(stamped, 59);
    }
}

TEST(PictureClock, GoesOnWithoutAGapWhenTheSoundStopsAndItsClockStartsAnew)
{
    // The sound goes for 3.6 s, and its device is opened again with a clock of its own.
    constexpr int kLost = 90;
    constexpr int kBack = kLost + 54;
    PictureClock clock;
    for (int picture = 0; picture < kBack + 60; ++picture) {
        const int since = picture < kLost ? picture : picture < kBack ? kLost : picture - kBack + 1;
        const uint64_t elapsedMs = since * 1000ULL / 15;
        ASSERT_EQ(clock.stamp(atPicture(picture), {elapsedMs / 10, elapsedMs}), picture);
    }
}
